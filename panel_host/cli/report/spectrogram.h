// The picture of a run's sound, sound.png: a spectrogram of each channel
// (left above right), time across from the run's 0 s to its end, frequency
// up from 0 Hz to half the rate, level from -100 dBFS (black) to 0 (white).
// Made from the render, so that it lines up with the run's timeline.
#pragma once

#include <string>

#include "../run_records.h"  // RunSound

namespace panelhost {

struct SpectrogramLayout {
    int width = 0;         // columns: one for each stretch of COLUMN_SECONDS, at most MAX_COLUMNS
    int height = 0;
    int panelRows = 0;     // rows of one channel's panel; panels are 2 rows apart
    double seconds = 0;    // what the width covers
};

// False when there is nothing to draw or the file cannot be written.
bool WriteSpectrogram(const std::string& path, const RunSound& sound, double seconds, SpectrogramLayout* layout);

}  // namespace panelhost
