// A run's spectrogram: a Hann-windowed FFT of each column's moment, its
// levels through a palette into a PNG, drawn as the sound comes. Holds no
// state beyond its builder's.
#include "spectrogram.h"

#include <math.h>

#include <complex>
#include <vector>

#include "fft.h"
#include "png_file.h"

namespace panelhost {

namespace {

enum {
    FFT_SIZE = 512,                    // 10.7 ms at the render's 48000 Hz: 256 bands of 94 Hz
    PANEL_ROWS = FFT_SIZE / 2,
    PANEL_GAP = 2,
    MAX_COLUMNS = 6000,
};
const double ColumnSeconds = 0.01;     // a column for each 10 ms, as the loudness is judged
const double FloorDb = -100.0;
const double Pi = 3.14159265358979323846;

// Black, violet, red, orange, yellow, white: louder is brighter.
void MakePalette(PaletteImage* image) {
    const double stops[][4] = {{0, 0, 0, 0},      {0.25, 60, 0, 110}, {0.5, 200, 20, 60},
                               {0.7, 250, 120, 0}, {0.88, 255, 230, 40}, {1.0, 255, 255, 255}};
    for (int i = 0; i < 256; ++i) {
        double x = i / 255.0;
        int s = 0;
        while (s < 4 && x > stops[s + 1][0]) ++s;
        double part = (x - stops[s][0]) / (stops[s + 1][0] - stops[s][0]);
        for (int c = 0; c < 3; ++c) {
            image->palette[i][c] = static_cast<uint8_t>(lround(stops[s][c + 1] + part * (stops[s + 1][c + 1] - stops[s][c + 1])));
        }
    }
}

// One channel's column from the FFT_SIZE frames from `start` on, where
// `history` holds interleaved frames from historyFrom (silence outside them).
void DrawColumn(const std::vector<int16_t>& history, int64_t historyFrom, int channels, int channel, int64_t start,
                const std::vector<float>& window, int column, int top, PaletteImage* image) {
    std::vector<std::complex<float>> values(FFT_SIZE);
    int64_t held = static_cast<int64_t>(history.size()) / channels;
    for (int i = 0; i < FFT_SIZE; ++i) {
        int64_t at = start + i - historyFrom;
        float v = at >= 0 && at < held ? history[static_cast<size_t>(at * channels + channel)] / 32768.0f : 0.0f;
        values[i] = v * window[i];
    }
    Fft(&values);
    // A full-scale sine gives a band of FFT_SIZE / 4 through the Hann window: that is 0 dB.
    const float fullScale = FFT_SIZE / 4.0f;
    for (int band = 0; band < PANEL_ROWS; ++band) {
        float level = std::abs(values[band]) / fullScale;
        double db = level > 0 ? 20.0 * log10(level) : FloorDb;
        double x = (db - FloorDb) / -FloorDb;
        int index = x <= 0 ? 0 : x >= 1 ? 255 : static_cast<int>(x * 255.0);
        int row = top + PANEL_ROWS - 1 - band;  // low frequencies at the bottom of the panel
        image->pixels[static_cast<size_t>(row) * image->width + column] = static_cast<uint8_t>(index);
    }
}

}  // namespace

void SpectrogramBuilder::Begin(int rateHz, int channels, double seconds) {
    *this = SpectrogramBuilder();
    rateHz_ = rateHz;
    channels_ = channels > 1 ? 2 : 1;
    seconds_ = seconds;
    if (seconds <= 0 || rateHz <= 0) return;
    int columns = static_cast<int>(ceil(seconds / ColumnSeconds));
    image_.width = columns < 1 ? 1 : columns > MAX_COLUMNS ? MAX_COLUMNS : columns;
    image_.height = channels_ * PANEL_ROWS + (channels_ - 1) * PANEL_GAP;
    image_.pixels.assign(static_cast<size_t>(image_.width) * image_.height, 0);
    MakePalette(&image_);
    window_.resize(FFT_SIZE);
    for (int i = 0; i < FFT_SIZE; ++i) window_[i] = static_cast<float>(0.5 - 0.5 * cos(2 * Pi * i / (FFT_SIZE - 1)));
}

// The first frame of a column's FFT: its moment in the middle.
int64_t SpectrogramBuilder::ColumnStart(int column) const {
    double at = (column + 0.5) * seconds_ / image_.width;
    return llround(at * rateHz_) - FFT_SIZE / 2;
}

void SpectrogramBuilder::DrawReady(bool all) {
    int64_t held = historyFrom_ + static_cast<int64_t>(history_.size()) / channels_;
    for (; nextColumn_ < image_.width; ++nextColumn_) {
        int64_t start = ColumnStart(nextColumn_);
        if (!all && start + FFT_SIZE > held) break;
        for (int p = 0; p < channels_; ++p) {
            DrawColumn(history_, historyFrom_, channels_, p, start, window_, nextColumn_, p * (PANEL_ROWS + PANEL_GAP),
                       &image_);
        }
    }
}

void SpectrogramBuilder::Add(const int16_t* samples, size_t frames, int sourceChannels) {
    if (image_.width == 0 || frames == 0) return;
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels_; ++c) history_.push_back(samples[i * sourceChannels + (c < sourceChannels ? c : 0)]);
    }
    DrawReady(false);
    // What the next column can still need: from its first frame on.
    int64_t keepFrom = nextColumn_ < image_.width ? ColumnStart(nextColumn_) : historyFrom_ + static_cast<int64_t>(history_.size()) / channels_;
    int64_t drop = keepFrom - historyFrom_;
    if (drop > static_cast<int64_t>(history_.size()) / channels_) drop = static_cast<int64_t>(history_.size()) / channels_;
    if (drop > 0) {
        history_.erase(history_.begin(), history_.begin() + static_cast<long>(drop * channels_));
        historyFrom_ += drop;
    }
}

bool SpectrogramBuilder::Write(const std::string& path, SpectrogramLayout* layout) {
    if (image_.width == 0) return false;
    DrawReady(true);
    layout->width = image_.width;
    layout->height = image_.height;
    layout->panelRows = PANEL_ROWS;
    layout->seconds = seconds_;
    return WritePng(path, image_);
}

}  // namespace panelhost
