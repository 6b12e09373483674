// The picture of a run's sound, sound.png: a spectrogram of each channel
// (left above right), time across from the run's 0 s to its end, frequency
// up from 0 Hz to half the rate, level from -100 dBFS (black) to 0 (white).
// Made from the render, so that it lines up with the run's timeline.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "png_file.h"


namespace panelhost {

struct SpectrogramLayout {
    int width = 0;         // columns: one for each stretch of COLUMN_SECONDS, at most MAX_COLUMNS
    int height = 0;
    int panelRows = 0;     // rows of one channel's panel; panels are 2 rows apart
    double seconds = 0;    // what the width covers
};

// The picture drawn as the run's sound is rendered, for a run of `seconds`
// known ahead: each column as soon as the frames under it have come, so
// that only those are kept. State: the picture and the frames a column to
// come still needs.
class SpectrogramBuilder {
public:
    void Begin(int rateHz, int channels, double seconds);
    // The timeline's next frames (interleaved, of `sourceChannels`).
    void Add(const int16_t* samples, size_t frames, int sourceChannels);
    // The columns left drawn over silence past the end; false when there is
    // nothing to draw or the file cannot be written.
    bool Write(const std::string& path, SpectrogramLayout* layout);

private:
    int64_t ColumnStart(int column) const;
    void DrawReady(bool all);
    int rateHz_ = 0;
    int channels_ = 2;
    double seconds_ = 0;
    PaletteImage image_;
    std::vector<float> window_;
    std::vector<int16_t> history_;  // interleaved frames from historyFrom_
    int64_t historyFrom_ = 0;
    int nextColumn_ = 0;
};

}  // namespace panelhost
