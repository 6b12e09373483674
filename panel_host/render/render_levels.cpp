// The levels of a run's sound, window by window, as the render makes it:
// each channel's sum of squares and peak, and its octave bands'
// levels through the filters of render_bands. Holds no state of its own.
#include "render_levels.h"

#include <math.h>  // sqrt

namespace panelhost {

namespace {

// The window's band levels so far, from the sums of its first `frames`.
void KeepBands(SoundLevels* levels, int64_t frames) {
    // Without bands there is no tail of bandDb to point into, and a window without frames would
    // divide by zero.
    if (levels->bands == 0 || frames <= 0) return;
    const int channels = levels->channels;
    // The window AddLevels opened last. A window filled over several calls is written here again
    // each time, from sums that have grown since.
    uint8_t* kept = &levels->bandDb[levels->bandDb.size() - static_cast<size_t>(channels * levels->bands)];
    for (int c = 0; c < channels; ++c) {
        for (int b = 0; b < levels->bands; ++b) {
            // bandSums keeps two slots a band even for one channel, while bandDb is packed by the
            // channels present. A mean square of 0.001 rounds to -30 dB and is stored as 30;
            // anything above full scale is stored as 0.
            double db = RoundedDb(levels->bandSums[2 * b + c] / static_cast<double>(frames), 1.0, -BAND_FLOOR_DB);
            kept[c * levels->bands + b] = static_cast<uint8_t>(db >= 0 ? 0 : -db);
        }
    }
}

}  // namespace

void StartLevels(SoundLevels* levels, int rateHz, int channels, bool bands) {
    *levels = SoundLevels();
    levels->rateHz = rateHz;
    levels->channels = channels;
    // Whole frames only: 22050 Hz gives 220, a little under 10 ms. A rate below 100 gives 0, and
    // AddLevels then takes nothing.
    levels->windowFrames = rateHz / LEVEL_WINDOWS_PER_SECOND;
    // StartBands keeps no bands for a channel count of 0, nor for one above 2, so the count is
    // read back from the filters.
    StartBands(&levels->bandFilters, rateHz, bands ? channels : 0);
    levels->bands = levels->bandFilters.bands;
}

void AddLevels(SoundLevels* levels, const int16_t* samples, size_t frames) {
    const int channels = levels->channels;
    const int64_t window = levels->windowFrames;
    if (window <= 0 || channels <= 0) return;
    for (size_t i = 0; i < frames;) {
        int64_t within = levels->frames % window;
        // A window is opened only when a frame arrives for it, so an exactly filled one leaves no
        // empty window behind. The band sums start over, but the filters' delays carry on, as the
        // sound does.
        if (within == 0) {
            levels->sumSquares.resize(levels->sumSquares.size() + channels, 0.0f);
            levels->peak.resize(levels->peak.size() + channels, 0);
            levels->bandDb.resize(levels->bandDb.size() + static_cast<size_t>(channels * levels->bands), BAND_FLOOR_DB);
            for (double& sum : levels->bandSums) sum = 0;
        }
        // Each pass stays inside one window: with 441 frames a window, 400 of them held and 100
        // arriving, the passes take 41 and then 59.
        size_t run = static_cast<size_t>(window - within);
        if (run > frames - i) run = frames - i;
        // Taken anew on each pass, since the resizes above may move the vectors' storage.
        float* sums = &levels->sumSquares[levels->sumSquares.size() - channels];
        uint16_t* peaks = &levels->peak[levels->peak.size() - channels];
        for (int c = 0; c < channels; ++c) {
            // Summed in double over the window, kept as float: the window's level to far below a step of 16 bits.
            double sum = 0;
            int top = peaks[c];
            for (size_t k = 0; k < run; ++k) {
                // Widened to int so that -32768 can be negated; its magnitude, 32768, still fits
                // the uint16_t peak.
                int v = samples[(i + k) * channels + c];
                sum += static_cast<double>(v) * v;
                int magnitude = v < 0 ? -v : v;
                if (magnitude > top) top = magnitude;
            }
            sums[c] += static_cast<float>(sum / (32768.0 * 32768.0));
            peaks[c] = static_cast<uint16_t>(top);
        }
        if (levels->bands > 0) FilterBands(&levels->bandFilters, samples + i * channels, run, levels->bandSums);
        i += run;
        levels->frames += static_cast<int64_t>(run);
        // A window's bands are kept when it is whole, and for the last one as far as it goes.
        if (within + static_cast<int64_t>(run) == window || i == frames) KeepBands(levels, within + static_cast<int64_t>(run));
    }
}

double WindowRms(const SoundLevels& levels, int window, int channel) {
    if (window < 0 || window >= levels.Windows() || channel < 0 || channel >= levels.channels) return 0;
    // Frames from this window's start to the end of the record: with 500 frames in windows of 441,
    // window 1 holds 59 and is averaged over those.
    int64_t held = levels.frames - static_cast<int64_t>(window) * levels.windowFrames;
    int64_t frames = held < levels.windowFrames ? held : levels.windowFrames;
    if (frames <= 0) return 0;
    return sqrt(levels.sumSquares[static_cast<size_t>(window) * levels.channels + channel] / frames);
}

double WindowDb(const SoundLevels& levels, int window, int channel, double stepDb, double floorDb) {
    if (window < 0 || window >= levels.Windows() || channel < 0 || channel >= levels.channels) return floorDb;
    int64_t held = levels.frames - static_cast<int64_t>(window) * levels.windowFrames;
    int64_t frames = held < levels.windowFrames ? held : levels.windowFrames;
    if (frames <= 0) return floorDb;
    double sum = levels.sumSquares[static_cast<size_t>(window) * levels.channels + channel];
    return RoundedDb(sum / static_cast<double>(frames), stepDb, floorDb);
}

int WindowBandDb(const SoundLevels& levels, int window, int channel, int band) {
    if (window < 0 || window >= levels.Windows() || channel < 0 || channel >= levels.channels || band < 0 ||
        band >= levels.bands) {
        return -BAND_FLOOR_DB;
    }
    return -static_cast<int>(levels.bandDb[(static_cast<size_t>(window) * levels.channels + channel) * levels.bands + band]);
}

double LevelsRms(const SoundLevels& levels, int channel, int fromWindow, int toWindow) {
    if (fromWindow < 0) fromWindow = 0;
    // Rounded down, so a partly filled last window is left out and the divisor below holds for
    // each window summed. The fallback to 1 keeps a record that was never started from dividing by
    // zero.
    int whole = static_cast<int>(levels.frames / (levels.windowFrames > 0 ? levels.windowFrames : 1));
    if (toWindow > whole) toWindow = whole;
    if (toWindow <= fromWindow || channel < 0 || channel >= levels.channels) return 0;
    double sum = 0;
    for (int w = fromWindow; w < toWindow; ++w) sum += levels.sumSquares[static_cast<size_t>(w) * levels.channels + channel];
    // Powers are averaged before the root is taken; a mean of the windows' RMS values would come
    // out too low for uneven sound.
    return sqrt(sum / (static_cast<double>(toWindow - fromWindow) * levels.windowFrames));
}

}  // namespace panelhost
