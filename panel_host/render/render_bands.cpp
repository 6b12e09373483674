// The octave band filters of the render's fingerprint, their coefficients
// and the decibels they are kept in. Holds no state of its own.
//
// [SECTION] Arithmetic that both widths do alike
// [SECTION] The bands
// [SECTION] The filters
#include "render_bands.h"

#include <emmintrin.h>  // the filters' two channels side by side; the flush of denormals
#include <string.h>     // memcpy

namespace panelhost {

namespace {

// [SECTION] Arithmetic that both widths do alike

const double PI = 3.14159265358979323846;
const double LN2 = 0.69314718055994530942;
const double DB_PER_NEPER_OF_POWER = 4.3429448190325182765;  // 10 / ln 10
const double SQRT_HALF = 0.70710678118654752440;

// The natural logarithm of a finite x > 0 from its binary exponent and the
// series of its mantissa (m - 1) / (m + 1) within a factor of the square
// root of two: to the last bit or two, and the same bits on any machine.
double Ln(double x) {
    uint64_t bits = 0;
    memcpy(&bits, &x, sizeof(bits));
    int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1022;
    bits = (bits & 0x000FFFFFFFFFFFFFull) | (static_cast<uint64_t>(1022) << 52);
    double m = 0;
    memcpy(&m, &bits, sizeof(m));  // x = m 2^exponent, m in [0.5, 1)
    if (m < SQRT_HALF) {
        m *= 2;
        --exponent;
    }
    // 1 / (2k + 1), worked out by the compiler (to the nearest double on any target), not at each call.
    static const double ODD[] = {1.0,      1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11, 1.0 / 13, 1.0 / 15,
                                 1.0 / 17, 1.0 / 19, 1.0 / 21, 1.0 / 23, 1.0 / 25, 1.0 / 27, 1.0 / 29};
    double t = (m - 1) / (m + 1), t2 = t * t;  // |t| < 0.172
    double series = ODD[14];
    for (int k = 13; k >= 0; --k) series = series * t2 + ODD[k];
    return 2 * t * series + exponent * LN2;
}

// The sine and cosine of 0 <= x <= pi: their series at x / 2 (to its 25th
// power, below a bit of a double there), then the double angle.
void SinCos(double x, double* sine, double* cosine) {
    double h = x / 2, h2 = h * h;
    double s = 1, c = 1;
    for (int k = 12; k >= 1; --k) {
        s = 1 - h2 / ((2.0 * k) * (2.0 * k + 1)) * s;
        c = 1 - h2 / ((2.0 * k - 1) * (2.0 * k)) * c;
    }
    s *= h;
    *sine = 2 * s * c;
    *cosine = c * c - s * s;
}

// Beyond these a power is silence, or the loudest a mean square of the render can be and then some.
const double LEAST_POWER = 1e-30;
const double MOST_POWER = 1e30;

// [SECTION] The bands

const double LOWEST_CENTRE_HZ = 62.5;
const int NOMINAL_HZ[LEVEL_BANDS] = {63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
const double KEPT_BELOW_RATE = 0.4;  // a band's centre below this much of the rate (the resampler passes 0.45 of it)

// Two equal sections of this Q are 3 dB down together half an octave from
// the centre: (1 + Q^2 x^2)^2 = 2 where x = sqrt 2 - 1 / sqrt 2.
const double SECTION_Q = 0.91017972;

// [SECTION] The filters

const size_t CHUNK_FRAMES = 256;  // converted to doubles at a time
// Below this a delay holds nothing a band could show (-200 dB): silence after it filters to silence.
const double RESTING_DELAY = 1e-10;
const unsigned FLUSH_DENORMALS = 0x8040;  // MXCSR's flush-to-zero and denormals-are-zero

bool Silent(const int16_t* samples, size_t values) {
    for (size_t i = 0; i < values; ++i) {
        if (samples[i] != 0) return false;
    }
    return true;
}

// One band over a chunk of frames (both channels in the two lanes): its two
// sections in turn, the squares of its output summed.
void FilterBand(BandFilters* f, int band, const double* x, size_t frames, double* sums) {
    const __m128d b0 = _mm_set1_pd(f->b0[band]), negB0 = _mm_set1_pd(-f->b0[band]);
    const __m128d a1 = _mm_set1_pd(f->a1[band]), a2 = _mm_set1_pd(f->a2[band]);
    double (*state)[2][2] = f->state[band];
    __m128d s11 = _mm_loadu_pd(state[0][0]), s12 = _mm_loadu_pd(state[0][1]);
    __m128d s21 = _mm_loadu_pd(state[1][0]), s22 = _mm_loadu_pd(state[1][1]);
    __m128d sum = _mm_setzero_pd();
    for (size_t i = 0; i < frames; ++i) {
        __m128d in = _mm_loadu_pd(x + 2 * i);
        __m128d y1 = _mm_add_pd(_mm_mul_pd(b0, in), s11);
        s11 = _mm_sub_pd(s12, _mm_mul_pd(a1, y1));
        s12 = _mm_sub_pd(_mm_mul_pd(negB0, in), _mm_mul_pd(a2, y1));
        __m128d y2 = _mm_add_pd(_mm_mul_pd(b0, y1), s21);
        s21 = _mm_sub_pd(s22, _mm_mul_pd(a1, y2));
        s22 = _mm_sub_pd(_mm_mul_pd(negB0, y1), _mm_mul_pd(a2, y2));
        sum = _mm_add_pd(sum, _mm_mul_pd(y2, y2));
    }
    _mm_storeu_pd(state[0][0], s11);
    _mm_storeu_pd(state[0][1], s12);
    _mm_storeu_pd(state[1][0], s21);
    _mm_storeu_pd(state[1][1], s22);
    double lanes[2];
    _mm_storeu_pd(lanes, sum);
    sums[2 * band] += lanes[0];
    sums[2 * band + 1] += lanes[1];
}

// After silence: the filters at rest once their delays hold nothing a band could show.
bool Rests(BandFilters* f) {
    const double* delays = &f->state[0][0][0][0];
    const size_t count = sizeof(f->state) / sizeof(double);
    for (size_t i = 0; i < count; ++i) {
        if (delays[i] > RESTING_DELAY || delays[i] < -RESTING_DELAY) return false;
    }
    memset(f->state, 0, sizeof(f->state));
    return true;
}

}  // namespace

int BandNominalHz(int band) { return band >= 0 && band < LEVEL_BANDS ? NOMINAL_HZ[band] : 0; }

double BandCentreHz(int band) {
    double hz = LOWEST_CENTRE_HZ;
    for (int b = 0; b < band; ++b) hz *= 2;
    return hz;
}

double BandLowHz(int band) { return BandCentreHz(band) * SQRT_HALF; }
double BandHighHz(int band) { return BandCentreHz(band) / SQRT_HALF; }

int BandOf(double hz) {
    for (int band = 0; band < LEVEL_BANDS; ++band) {
        if (hz >= BandLowHz(band) && hz < BandHighHz(band)) return band;
    }
    return -1;
}

int BandsAtRate(int rateHz) {
    int bands = 0;
    while (bands < LEVEL_BANDS && BandCentreHz(bands) < KEPT_BELOW_RATE * rateHz) ++bands;
    return bands;
}

double RoundedDb(double power, double stepDb, double floorDb) {
    if (!(power > LEAST_POWER)) return floorDb;  // NaN too
    if (power > MOST_POWER) power = MOST_POWER;
    double steps = Ln(power) * DB_PER_NEPER_OF_POWER / stepDb + 0.5;
    int whole = static_cast<int>(steps);
    if (whole > steps) --whole;  // the floor, below 0 too
    double db = whole * stepDb;
    return db < floorDb ? floorDb : db;
}

void StartBands(BandFilters* filters, int rateHz, int channels) {
    *filters = BandFilters();
    if (channels < 1 || channels > 2 || rateHz <= 0) return;
    filters->channels = channels;
    filters->bands = BandsAtRate(rateHz);
    for (int band = 0; band < filters->bands; ++band) {
        double sine = 0, cosine = 0;
        SinCos(2 * PI * BandCentreHz(band) / rateHz, &sine, &cosine);
        double alpha = sine / (2 * SECTION_Q), a0 = 1 + alpha;
        filters->b0[band] = alpha / a0;
        filters->a1[band] = -2 * cosine / a0;
        filters->a2[band] = (1 - alpha) / a0;
    }
}

#if defined(__i386__)
__attribute__((force_align_arg_pointer))  // a caller on 32-bit Windows keeps the stack to 4 bytes; SSE spills want 16
#endif
void FilterBands(BandFilters* filters, const int16_t* samples, size_t frames, double* sums) {
    const int channels = filters->channels;
    if (channels == 0 || frames == 0) return;
    bool silent = Silent(samples, frames * channels);
    if (silent && filters->resting) return;
    // Denormals flushed while the filters ring down: the same results in both widths, at full speed.
    unsigned control = _mm_getcsr();
    _mm_setcsr(control | FLUSH_DENORMALS);
    double x[2 * CHUNK_FRAMES];
    for (size_t done = 0; done < frames;) {
        size_t count = frames - done < CHUNK_FRAMES ? frames - done : CHUNK_FRAMES;
        const int16_t* in = samples + done * channels;
        for (size_t i = 0; i < count; ++i) {
            x[2 * i] = in[i * channels] / 32768.0;
            x[2 * i + 1] = channels == 2 ? in[i * channels + 1] / 32768.0 : 0.0;
        }
        for (int band = 0; band < filters->bands; ++band) FilterBand(filters, band, x, count, sums);
        done += count;
    }
    filters->resting = silent && Rests(filters);
    _mm_setcsr(control);
}

}  // namespace panelhost
