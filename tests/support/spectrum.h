// What a spectrum analyser shows of a rendered tone: its pitch and level,
// and the strongest component beside it (an image, an alias, a harmonic),
// from one Blackman-Harris-windowed FFT of a channel.
#pragma once

#include <math.h>
#include <stddef.h>

#include <complex>
#include <vector>

#include "cli/report/fft.h"

struct Spectrum {
    double peakHz = 0;
    double peakDbfs = -300;      // the tone's amplitude, dB against full scale
    double spuriousDb = -300;    // the strongest other component, dB against the tone
    double spuriousHz = 0;
};

// `frames` (a power of two) of `channel` from frame `from` of interleaved stereo samples.
inline Spectrum MeasureSpectrum(const std::vector<float>& samples, int channel, size_t from, size_t frames,
                                double rateHz) {
    Spectrum s;
    if ((from + frames) * 2 > samples.size() || frames < 64) return s;
    const double pi = 3.14159265358979323846;
    const double a[4] = {0.35875, 0.48829, 0.14128, 0.01168};  // sidelobes 92 dB down
    std::vector<std::complex<double>> x(frames);
    for (size_t i = 0; i < frames; ++i) {
        double t = 2.0 * pi * static_cast<double>(i) / static_cast<double>(frames);
        double w = a[0] - a[1] * cos(t) + a[2] * cos(2 * t) - a[3] * cos(3 * t);
        x[i] = samples[2 * (from + i) + channel] * w;
    }
    panelhost::Fft(&x);
    const size_t half = frames / 2;
    std::vector<double> magnitude(half);
    size_t peak = 1;
    for (size_t k = 0; k < half; ++k) {
        magnitude[k] = std::abs(x[k]);
        if (k > 0 && magnitude[k] > magnitude[peak]) peak = k;
    }
    double binHz = rateHz / static_cast<double>(frames);
    double offset = 0;
    if (peak > 0 && peak + 1 < half) {
        double l = log(magnitude[peak - 1] + 1e-30), c = log(magnitude[peak]), r = log(magnitude[peak + 1] + 1e-30);
        offset = 0.5 * (l - r) / (l - 2 * c + r);
    }
    s.peakHz = (static_cast<double>(peak) + offset) * binHz;
    s.peakDbfs = 20 * log10(magnitude[peak] * 2 / (static_cast<double>(frames) * a[0]) + 1e-30);
    const size_t lobe = 6;  // the window's main lobe is 4 bins wide each side
    for (size_t k = 0; k < half; ++k) {
        if (k + lobe >= peak && k <= peak + lobe) continue;
        double db = 20 * log10(magnitude[k] / magnitude[peak] + 1e-30);
        if (db > s.spuriousDb) {
            s.spuriousDb = db;
            s.spuriousHz = static_cast<double>(k) * binHz;
        }
    }
    return s;
}
