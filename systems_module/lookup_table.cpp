// The lookup table's operations and clampValue. No state of its own.
#include "lookup_table.h"

#include <math.h>  // NAN

void LookupTable::addPoint(double x, double y) {
    if (count_ >= CAPACITY) return;
    points_[count_] = {x, y};
    ++count_;
}

// Points must be added in increasing x. An x that is not a number matches no
// point and gives not a number back; the scan never looks before the first point.
double LookupTable::valueAt(double x) const {
    if (count_ == 0) return 0.0;
    const LookupPoint& first = points_[0];
    const LookupPoint& last = points_[count_ - 1];
    if (first.x >= x) return first.y;
    if (x >= last.x) return last.y;
    for (int i = 1; i < count_; ++i) {
        const LookupPoint& p = points_[i];
        const LookupPoint& before = points_[i - 1];
        if (x <= p.x) return p.y + (before.y - p.y) * (x - p.x) / (before.x - p.x);
    }
    return NAN;
}

// The upper bound is tested first.
double clampValue(double x, double low, double high) {
    if (x > high) return high;
    if (low > x) return low;
    return x;
}
