// A piecewise-linear lookup table of (x, y) points and the clamp the G-meter
// uses. A table owns its points; nothing here is module-wide.
#pragma once

struct LookupPoint {
    double x;
    double y;
};

class LookupTable {
public:
    enum { CAPACITY = 64 };

    void addPoint(double x, double y);  // a full table refuses the point
    int room() const { return CAPACITY - count_; }
    double valueAt(double x) const;
    int count() const { return count_; }

private:
    LookupPoint points_[CAPACITY] = {};
    int count_ = 0;
};

double clampValue(double x, double low, double high);
