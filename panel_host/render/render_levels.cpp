// The levels of a run's sound, window by window, as the render makes it.
// Holds no state of its own.
#include "render_levels.h"

#include <math.h>  // sqrt

namespace panelhost {

// Condenses a stream of samples so that its loudness can be asked for later. StartLevels comes
// first, since it fixes the window length and channel count by which AddLevels lays out its rows;
// AddLevels then extends the record call by call, and the two RMS functions only read it. The
// window length is rounded down: 22050 Hz gives 220 frames.
void StartLevels(SoundLevels* levels, int rateHz, int channels) {
    *levels = SoundLevels();
    levels->rateHz = rateHz;
    levels->channels = channels;
    levels->windowFrames = rateHz / LEVEL_WINDOWS_PER_SECOND;
}

void AddLevels(SoundLevels* levels, const int16_t* samples, size_t frames) {
    const int channels = levels->channels;
    const int64_t window = levels->windowFrames;
    if (window <= 0 || channels <= 0) return;
    for (size_t i = 0; i < frames;) {
        int64_t within = levels->frames % window;
        if (within == 0) {
            levels->sumSquares.resize(levels->sumSquares.size() + channels, 0.0f);
            levels->peak.resize(levels->peak.size() + channels, 0);
        }
        // A run ends with the window or the input, whichever is first: with 220-frame windows and
        // 200 frames held, 50 more are taken as 20 and then 30.
        size_t run = static_cast<size_t>(window - within);
        if (run > frames - i) run = frames - i;
        // Taken after the resize, which may move the vectors' storage.
        float* sums = &levels->sumSquares[levels->sumSquares.size() - channels];
        uint16_t* peaks = &levels->peak[levels->peak.size() - channels];
        for (int c = 0; c < channels; ++c) {
            // Summed in double over the window, kept as float: the window's level to far below a step of 16 bits.
            double sum = 0;
            int top = peaks[c];
            for (size_t k = 0; k < run; ++k) {
                int v = samples[(i + k) * channels + c];
                sum += static_cast<double>(v) * v;
                // As an int, -32768 negates to 32768, which still fits the uint16_t peak.
                int magnitude = v < 0 ? -v : v;
                if (magnitude > top) top = magnitude;
            }
            sums[c] += static_cast<float>(sum / (32768.0 * 32768.0));
            peaks[c] = static_cast<uint16_t>(top);
        }
        i += run;
        levels->frames += static_cast<int64_t>(run);
    }
}

double WindowRms(const SoundLevels& levels, int window, int channel) {
    if (window < 0 || window >= levels.Windows() || channel < 0 || channel >= levels.channels) return 0;
    // With 250 frames in 220-frame windows, window 1 holds 30 and is averaged over those.
    int64_t held = levels.frames - static_cast<int64_t>(window) * levels.windowFrames;
    int64_t frames = held < levels.windowFrames ? held : levels.windowFrames;
    if (frames <= 0) return 0;
    return sqrt(levels.sumSquares[static_cast<size_t>(window) * levels.channels + channel] / frames);
}

double LevelsRms(const SoundLevels& levels, int channel, int fromWindow, int toWindow) {
    if (fromWindow < 0) fromWindow = 0;
    // Counts filled windows only, so that the divisor below fits each one summed; 250 frames in
    // 220-frame windows give 1.
    int whole = static_cast<int>(levels.frames / (levels.windowFrames > 0 ? levels.windowFrames : 1));
    if (toWindow > whole) toWindow = whole;
    if (toWindow <= fromWindow || channel < 0 || channel >= levels.channels) return 0;
    double sum = 0;
    for (int w = fromWindow; w < toWindow; ++w) sum += levels.sumSquares[static_cast<size_t>(w) * levels.channels + channel];
    return sqrt(sum / (static_cast<double>(toWindow - fromWindow) * levels.windowFrames));
}

}  // namespace panelhost
