// The resampler's filter: a Kaiser-windowed sinc tabulated at TABLE_STEPS
// points a frame, its unstretched taps at PHASES positions between two
// frames, and the taps of one output frame taken from them by linear
// interpolation. The table is computed with additions, multiplications and
// divisions only (no library sine or exponential, whose last bits differ
// between the 32-bit and 64-bit runtimes), so both widths render the same samples.
#include "resampler.h"

#include <xmmintrin.h>  // the dot product's four lanes

namespace panelhost {

namespace {

enum {
    TABLE_STEPS = 512,  // table points a frame: its interpolation error stays below -100 dB
    TABLE_SIZE = RESAMPLE_HALF_WIDTH * TABLE_STEPS + 2,  // and a zero past the last, for the interpolation
    PHASES = 1 << RESAMPLE_PHASE_BITS,
    UNSTRETCHED_FIRST = 1 - RESAMPLE_HALF_WIDTH - 1,   // from 32 frames before the position's whole frame
    UNSTRETCHED_TAPS = 2 * RESAMPLE_HALF_WIDTH + 4,    // to 34 after it: reach and a whole group of four
};
static_assert(TABLE_STEPS % PHASES == 0, "every phase falls on the table's points");

const double Cutoff = 0.45;      // of the lower rate: the middle of the band from 0.4 (flat) to 0.5 (stopped)
const double KaiserBeta = 9.6;   // about 96 dB down in the stopband
const double Pi = 3.14159265358979323846;

// sin(pi * t) by its series, on t reduced to [-0.5, 0.5].
double SinPi(double t) {
    t -= 2.0 * static_cast<double>(static_cast<int64_t>(t * 0.5));  // t in (-2, 2)
    if (t > 1.0) t -= 2.0;
    if (t < -1.0) t += 2.0;
    if (t > 0.5) t = 1.0 - t;
    if (t < -0.5) t = -1.0 - t;
    double x = Pi * t;
    double x2 = x * x;
    double term = x;
    double sum = x;
    for (int k = 1; k < 14; ++k) {
        term *= -x2 / ((2.0 * k) * (2.0 * k + 1.0));
        sum += term;
    }
    return sum;
}

// The modified Bessel function of the first kind, order 0, by its series.
double BesselI0(double x) {
    double term = 1.0;
    double sum = 1.0;
    double half = x * 0.5;
    for (int k = 1; k < 60; ++k) {
        term *= (half / k) * (half / k);
        sum += term;
    }
    return sum;
}

double SquareRoot(double x) {
    if (x <= 0.0) return 0.0;
    double root = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 60; ++i) root = 0.5 * (root + x / root);
    return root;
}

struct FilterTable {
    float values[TABLE_SIZE];
    FilterTable() {
        double norm = BesselI0(KaiserBeta);
        for (int i = 0; i < TABLE_SIZE; ++i) {
            double x = static_cast<double>(i) / TABLE_STEPS;
            double r = x / RESAMPLE_HALF_WIDTH;
            if (r >= 1.0) {
                values[i] = 0.0f;
                continue;
            }
            double t = 2.0 * Cutoff * x;
            double sinc = i == 0 ? 1.0 : SinPi(t) / (Pi * t);
            double window = BesselI0(KaiserBeta * SquareRoot(1.0 - r * r)) / norm;
            values[i] = static_cast<float>(2.0 * Cutoff * sinc * window);
        }
    }
};

const FilterTable& Table() {
    static const FilterTable table;
    return table;
}

// The unstretched taps at each phase p / PHASES past a whole frame: the
// table's own points, since every distance falls on them. Phase PHASES is
// the next frame's phase 0, for the interpolation from the last.
struct PhaseTable {
    float taps[PHASES + 1][UNSTRETCHED_TAPS];
    PhaseTable() {
        const float* table = Table().values;
        for (int p = 0; p <= PHASES; ++p) {
            for (int k = 0; k < UNSTRETCHED_TAPS; ++k) {
                int point = ((k + UNSTRETCHED_FIRST) * PHASES - p) * (TABLE_STEPS / PHASES);
                if (point < 0) point = -point;
                taps[p][k] = point < TABLE_SIZE ? table[point] : 0.0f;
            }
        }
    }
};

const PhaseTable& Phases() {
    static const PhaseTable phases;
    return phases;
}

}  // namespace

float ResampleScale(uint32_t rateHz, uint32_t outRateHz) {
    if (rateHz <= outRateHz || rateHz == 0) return 1.0f;
    // Never stretched past what the taps hold: only a rate out of DirectSound's range would be.
    float lowest = static_cast<float>(RESAMPLE_MIN_OUTPUT_RATE_HZ) / RESAMPLE_MAX_SOURCE_RATE_HZ;
    float scale = static_cast<float>(outRateHz) / static_cast<float>(rateHz);
    return scale < lowest ? lowest : scale;
}

void ResampleTapsAt(uint32_t fraction, float scale, float* scratch, ResampleTaps* taps) {
    if (scale >= 1.0f) {
        const uint32_t phase = fraction >> (32 - RESAMPLE_PHASE_BITS);
        const uint32_t rest = fraction & ((1u << (32 - RESAMPLE_PHASE_BITS)) - 1);
        taps->first = UNSTRETCHED_FIRST;
        taps->count = UNSTRETCHED_TAPS;
        taps->taps = Phases().taps[phase];
        taps->next = Phases().taps[phase + 1];
        taps->within = static_cast<float>(rest) * (1.0f / (1u << (32 - RESAMPLE_PHASE_BITS)));
        return;
    }
    const float* table = Table().values;
    const float at = static_cast<float>(fraction) * (1.0f / 4294967296.0f);
    // Source frames whose distance from the position, stretched, lies within the half-width.
    int reach = static_cast<int>(RESAMPLE_HALF_WIDTH / scale) + 1;
    if (reach > RESAMPLE_MAX_TAPS / 2 - 4) reach = RESAMPLE_MAX_TAPS / 2 - 4;
    const float steps = scale * TABLE_STEPS;
    const float last = static_cast<float>(RESAMPLE_HALF_WIDTH * TABLE_STEPS);
    taps->first = 1 - reach;
    taps->count = (2 * reach + 3) / 4 * 4;
    taps->taps = scratch;
    taps->next = nullptr;
    taps->within = 0.0f;
    for (int k = 0; k < taps->count; ++k) {
        float distance = static_cast<float>(taps->first + k) - at;
        float point = (distance < 0 ? -distance : distance) * steps;
        if (point >= last) {
            scratch[k] = 0.0f;
            continue;
        }
        int index = static_cast<int>(point);
        float within = point - static_cast<float>(index);
        float value = table[index] + (table[index + 1] - table[index]) * within;
        scratch[k] = value * scale;
    }
}

// Four lanes of SSE, summed pairwise at the end: the same additions in the
// same order on every machine.
float DotProduct(const float* a, const float* b, int count) {
    __m128 sums = _mm_setzero_ps();
    for (int k = 0; k < count; k += 4) sums = _mm_add_ps(sums, _mm_mul_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k)));
    float lanes[4];
    _mm_storeu_ps(lanes, sums);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

}  // namespace panelhost
