// The sound of a run, as the render made it on the run's timeline: whether a
// span holds sound, and the WAV files a run leaves of it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "run_records.h"  // RunSound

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
// The span [fromSeconds, toSeconds); channel as a scenario names it.
SpanLoudness MeasureSpan(const RunSound& sound, double fromSeconds, double toSeconds, int channel);

// The RMS of the span [fromSeconds, toSeconds) in dBFS (full scale 0 dBFS;
// a full-scale sine is -3 dBFS): over both channels' samples together for
// CHANNEL_BOTH, else over the one channel; its loudest and quietest 10 ms
// windows, to point at where a level fails.
struct SpanLevel {
    int windows = 0;
    double rmsDbfs = -200.0;
    double loudestDbfs = -200.0, quietestDbfs = -200.0;
    double loudestSeconds = -1, quietestSeconds = -1;
};
SpanLevel MeasureLevel(const RunSound& sound, double fromSeconds, double toSeconds, int channel);

// A 16-bit PCM WAV file of the samples.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels, int rateHz);
// A mono track of that many frames with a short click at each marked frame.
std::vector<int16_t> MarkTrack(int64_t frames, const std::vector<int64_t>& marks, int rateHz);

}  // namespace panelhost
