// The fast Fourier transform of a power-of-two block, in place (radix 2):
// for the run's spectrogram, and for the tests that measure a render's
// spectrum. Holds no state. Kept here rather than taken from kissfft: its
// transform is about 1.6 times as fast, some 30 ms of a 10-minute run's
// picture (whose cost is mostly its levels' logarithms), and it would need
// a plan made for each size beside every user, its header in theirs.
#pragma once

#include <math.h>  // cos, sin

#include <complex>
#include <utility>  // std::swap
#include <vector>

namespace panelhost {

template <typename T>
void Fft(std::vector<std::complex<T>>* values) {
    std::vector<std::complex<T>>& a = *values;
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        double angle = -2 * 3.14159265358979323846 / static_cast<double>(length);
        std::complex<T> turn(static_cast<T>(cos(angle)), static_cast<T>(sin(angle)));
        for (size_t i = 0; i < n; i += length) {
            std::complex<T> w(1);
            for (size_t k = 0; k < length / 2; ++k, w *= turn) {
                std::complex<T> u = a[i + k];
                std::complex<T> v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
            }
        }
    }
}

}  // namespace panelhost
