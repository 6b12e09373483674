// A run's spectrogram: a Hann-windowed FFT of each column's moment, its
// levels through a palette into a PNG. Holds no state.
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

void DrawColumn(const RunSound& sound, int channel, int64_t centre, const std::vector<float>& window, int column,
                int top, PaletteImage* image) {
    std::vector<std::complex<float>> values(FFT_SIZE);
    const std::vector<int16_t>& samples = *sound.samples;
    int64_t frames = sound.Frames();
    for (int i = 0; i < FFT_SIZE; ++i) {
        int64_t at = centre - FFT_SIZE / 2 + i;
        float v = at >= 0 && at < frames ? samples[static_cast<size_t>(at * sound.channels + channel)] / 32768.0f : 0.0f;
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

bool WriteSpectrogram(const std::string& path, const RunSound& sound, double seconds, SpectrogramLayout* layout) {
    if (sound.samples == nullptr || sound.samples->empty() || seconds <= 0) return false;
    PaletteImage image;
    int columns = static_cast<int>(ceil(seconds / ColumnSeconds));
    image.width = columns < 1 ? 1 : columns > MAX_COLUMNS ? MAX_COLUMNS : columns;
    int panels = sound.channels > 1 ? 2 : 1;
    image.height = panels * PANEL_ROWS + (panels - 1) * PANEL_GAP;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    MakePalette(&image);
    std::vector<float> window(FFT_SIZE);
    for (int i = 0; i < FFT_SIZE; ++i) window[i] = static_cast<float>(0.5 - 0.5 * cos(2 * Pi * i / (FFT_SIZE - 1)));
    for (int column = 0; column < image.width; ++column) {
        double at = (column + 0.5) * seconds / image.width;
        int64_t centre = llround(at * sound.rateHz);
        for (int p = 0; p < panels; ++p) DrawColumn(sound, p, centre, window, column, p * (PANEL_ROWS + PANEL_GAP), &image);
    }
    layout->width = image.width;
    layout->height = image.height;
    layout->panelRows = PANEL_ROWS;
    layout->seconds = seconds;
    return WritePng(path, image);
}

}  // namespace panelhost
