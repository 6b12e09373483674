// The compact form of a run's sound, what its expectations, its page and
// its baselines are judged from without keeping the samples: per channel
// and 10 ms window of the run's timeline, the sum of the squares of the
// window's samples, its peak and its level in each octave band
// (render_bands.h). State: none beyond the record it is given.
#pragma once

#include <stdint.h>
#include <stddef.h>

#include <vector>

#include "render_bands.h"

namespace panelhost {

enum { LEVEL_WINDOWS_PER_SECOND = 100 };  // 10 ms windows

struct SoundLevels {
    int rateHz = 0;
    int channels = 2;
    int windowFrames = 0;              // rateHz / LEVEL_WINDOWS_PER_SECOND
    std::vector<float> sumSquares;     // [window * channels + channel], of samples at full scale 1.0
    std::vector<uint16_t> peak;        // the same windows' largest |sample|, full scale 32768
    int64_t frames = 0;                // frames added; the last window may be partly filled
    // The octave bands kept, from 63 Hz up (BandsAtRate; 0: none), and each
    // window's level in each, in whole dB below full scale (0 to BAND_FLOOR_DB):
    // [(window * channels + channel) * bands + band].
    int bands = 0;
    std::vector<uint8_t> bandDb;
    BandFilters bandFilters;             // their state between the frames added
    double bandSums[2 * LEVEL_BANDS] = {};  // the last window's sums of squares so far, [band * 2 + channel]
    int Windows() const { return channels > 0 ? static_cast<int>(peak.size() / channels) : 0; }
};

// A record for a timeline at rateHz with nothing in it yet; without bands,
// its levels alone (what the render costs without its fingerprint).
void StartLevels(SoundLevels* levels, int rateHz, int channels, bool bands = true);
// Interleaved 16-bit frames that follow what the record holds.
void AddLevels(SoundLevels* levels, const int16_t* samples, size_t frames);

// The RMS of a channel over the whole windows from `fromWindow` to before
// `toWindow` (clipped to what the record holds), full scale 1.0; 0 for none.
double LevelsRms(const SoundLevels& levels, int channel, int fromWindow, int toWindow);
// One window's RMS on one channel, full scale 1.0 (a partly filled last window over the frames it holds).
double WindowRms(const SoundLevels& levels, int window, int channel);
// The same window's level in dBFS rounded to stepDb, floorDb for silence,
// the same to the bit in both widths (RoundedDb): what a file may keep.
double WindowDb(const SoundLevels& levels, int window, int channel, double stepDb, double floorDb);
// Its level in a band kept, in whole dBFS (-BAND_FLOOR_DB: silence, or no such window or band).
int WindowBandDb(const SoundLevels& levels, int window, int channel, int band);

}  // namespace panelhost
