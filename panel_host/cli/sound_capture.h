// The sound a run played, read back from the capture file that a recorder
// (parec on the paced PulseAudio sink, or the ALSA file capture) writes while
// the run goes on: its size now, its samples, whether a span holds sound, and
// WAV files of it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "scenario_run.h"

namespace panelhost {

enum {
    CAPTURE_RATE_HZ = 48000,
    CAPTURE_CHANNELS = 2,
};

// 0 while the recorder has not made the file yet.
int64_t CaptureFramesNow(const CaptureFile& capture);
// Interleaved left/right samples of frames [from, to), full scale 1.0.
std::vector<float> ReadCapture(const CaptureFile& capture, int64_t fromFrame, int64_t toFrame);

// Sound: at least half of the span's 10 ms windows are louder than
// LOUD_DBFS on the channel (either channel for CHANNEL_BOTH). Silence: none is.
constexpr double LOUD_DBFS = -40.0;
struct SpanLoudness {
    int windows = 0;
    int loudWindows = 0;
    double peakDbfs = -200.0;  // of the loudest window
};
SpanLoudness MeasureSpan(const std::vector<float>& samples, int channel);

// 16-bit stereo WAV of the samples; mono marks (clicks at the given frames).
bool WriteWav(const std::string& path, const std::vector<float>& samples, int channels);
std::vector<float> MarkTrack(int64_t frames, const std::vector<int64_t>& marks);

std::string WindowsPath(const std::string& path);  // a Unix path as on drive Z:

}  // namespace panelhost
