// The sound of a run, as the render made it on the run's timeline: whether a
// span holds sound and how loud it is, judged from the render's levels, and
// the track of the steps a run leaves beside it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "../run_records.h"  // SoundLevels

namespace panelhost {

// Sound: at least half of the span's 10 ms windows are louder than
// LOUD_DBFS on the channel (either channel for CHANNEL_BOTH). Silence: none is.
constexpr double LOUD_DBFS = -40.0;
struct SpanLoudness {
    int windows = 0;
    int loudWindows = 0;
    double peakDbfs = -200.0;  // of the loudest window
    double firstLoudSeconds = -1;   // the first loud window's start; -1: none
    double firstQuietSeconds = -1;  // the first one that is not
};
// The span [fromSeconds, toSeconds): the windows of the run's 10 ms grid
// that lie whole within it; channel as a scenario names it.
SpanLoudness MeasureSpan(const SoundLevels& levels, double fromSeconds, double toSeconds, int channel);

// The RMS of the same windows in dBFS (full scale 0 dBFS; a full-scale sine
// is -3 dBFS; -200 for none that sounds): over both channels' samples
// together for CHANNEL_BOTH, else over the one channel; and its loudest and
// quietest window, to point at where a level fails.
struct SpanLevel {
    int windows = 0;
    double rmsDbfs = -200.0;
    double loudestDbfs = -200.0, quietestDbfs = -200.0;
    double loudestSeconds = -1, quietestSeconds = -1;
};
SpanLevel MeasureLevel(const SoundLevels& levels, double fromSeconds, double toSeconds, int channel);

// The same windows' level in each octave band the render kept, in dBFS (the
// mean power of the channels counted, each window's band to the decibel),
// and of `band`: where a window's loudest band is first another, and its
// loudest and quietest window.
struct SpanBands {
    int windows = 0;
    int bands = 0;  // kept; `band` beyond them is not measured
    double dbfs[LEVEL_BANDS] = {};
    double otherLoudestSeconds = -1;  // the first window whose loudest band is not `band`; -1: none
    double loudestDbfs = -200.0, quietestDbfs = -200.0;
    double loudestSeconds = -1, quietestSeconds = -1;
};
SpanBands MeasureBands(const SoundLevels& levels, double fromSeconds, double toSeconds, int channel, int band);

// steps.wav: a mono track of `frames` at rateHz with a short click at each
// marked frame, written as it goes; false, and why in `error`, when it
// cannot be written.
bool WriteMarkTrack(const std::string& path, int64_t frames, const std::vector<int64_t>& marks, int rateHz,
                    std::string* error);

}  // namespace panelhost
