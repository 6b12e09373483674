// The compact form of a run's sound, what its expectations, its page and
// its baselines are judged from without keeping the samples: per channel
// and 10 ms window of the run's timeline, the sum of the squares of the
// window's samples and its peak. State: none beyond the record it is given.
#pragma once

#include <stdint.h>
#include <stddef.h>

#include <vector>

namespace panelhost {

enum { LEVEL_WINDOWS_PER_SECOND = 100 };  // 10 ms windows

struct SoundLevels {
    int rateHz = 0;
    int channels = 2;
    int windowFrames = 0;              // rateHz / LEVEL_WINDOWS_PER_SECOND
    std::vector<float> sumSquares;     // [window * channels + channel], of samples at full scale 1.0
    std::vector<uint16_t> peak;        // the same windows' largest |sample|, full scale 32768
    int64_t frames = 0;                // frames added; the last window may be partly filled
    int Windows() const { return channels > 0 ? static_cast<int>(peak.size() / channels) : 0; }
};

// A record for a timeline at rateHz with nothing in it yet.
void StartLevels(SoundLevels* levels, int rateHz, int channels);
// Interleaved 16-bit frames that follow what the record holds.
void AddLevels(SoundLevels* levels, const int16_t* samples, size_t frames);

// The RMS of a channel over the whole windows from `fromWindow` to before
// `toWindow` (clipped to what the record holds), full scale 1.0; 0 for none.
double LevelsRms(const SoundLevels& levels, int channel, int fromWindow, int toWindow);
// One window's RMS on one channel, full scale 1.0 (a partly filled last window over the frames it holds).
double WindowRms(const SoundLevels& levels, int window, int channel);

}  // namespace panelhost
