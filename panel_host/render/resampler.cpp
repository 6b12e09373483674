// The resampler's filter: a Kaiser-windowed sinc tabulated at TABLE_STEPS
// points a frame, its unstretched taps at PHASES positions between two
// frames, and the taps of one output frame taken from them by linear
// interpolation. The table is computed with additions, multiplications and
// divisions only (no library sine or exponential, whose last bits differ
// between the 32-bit and 64-bit runtimes), so both widths render the same samples.
#include "resampler.h"

#include <emmintrin.h>  // four lanes of SSE2

#include <stddef.h>  // size_t
#include <string.h>  // memcpy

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

// A table point and the step from it to the next: a stretched tap is
// `value + toNext * within`, both read in one load.
struct TablePoint {
    float value;
    float toNext;
};

struct FilterTable {
    alignas(8) TablePoint points[TABLE_SIZE];
    FilterTable() {
        double norm = BesselI0(KaiserBeta);
        for (int i = 0; i < TABLE_SIZE; ++i) {
            double x = static_cast<double>(i) / TABLE_STEPS;
            double r = x / RESAMPLE_HALF_WIDTH;
            if (r >= 1.0) {
                points[i].value = 0.0f;
                continue;
            }
            double t = 2.0 * Cutoff * x;
            double sinc = i == 0 ? 1.0 : SinPi(t) / (Pi * t);
            double window = BesselI0(KaiserBeta * SquareRoot(1.0 - r * r)) / norm;
            points[i].value = static_cast<float>(2.0 * Cutoff * sinc * window);
        }
        for (int i = 0; i + 1 < TABLE_SIZE; ++i) points[i].toNext = points[i + 1].value - points[i].value;
        points[TABLE_SIZE - 1].toNext = 0.0f;
    }
};

const FilterTable& Table() {
    static const FilterTable table;
    return table;
}

// The unstretched taps at each phase p / PHASES past a whole frame: the
// table's own points, since every distance falls on them. Phase PHASES is
// the next frame's phase 0, for the interpolation from the last; a phase's
// row is followed by the next phase's.
struct PhaseTable {
    alignas(16) float taps[PHASES + 1][UNSTRETCHED_TAPS];
    PhaseTable() {
        const TablePoint* table = Table().points;
        for (int p = 0; p <= PHASES; ++p) {
            for (int k = 0; k < UNSTRETCHED_TAPS; ++k) {
                int point = ((k + UNSTRETCHED_FIRST) * PHASES - p) * (TABLE_STEPS / PHASES);
                if (point < 0) point = -point;
                taps[p][k] = point < TABLE_SIZE ? table[point].value : 0.0f;
            }
        }
    }
};
static_assert(UNSTRETCHED_TAPS % 4 == 0, "a phase's row is whole groups of four, each aligned");

const PhaseTable& Phases() {
    static const PhaseTable phases;
    return phases;
}

// Four samples from anywhere: read once however often they are used.
inline __m128 Load4(const float* at) {
    __m128 four;
    memcpy(&four, at, sizeof(four));
    __asm__("" : "+x"(four));
    return four;
}

// Four lanes summed pairwise: (0 + 1) + (2 + 3).
inline float LaneSum(__m128 sums) {
    __m128 pairs = _mm_add_ps(sums, _mm_shuffle_ps(sums, sums, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}

// An unstretched output frame: the phases it lies between, and how far.
struct Between {
    const float* taps;
    const float* next;
    float within;
    size_t at;  // its taps' first source frame, from the samples' first
};

inline Between BetweenAt(uint64_t position, int64_t from) {
    const uint32_t fraction = static_cast<uint32_t>(position);
    const uint32_t phase = fraction >> (32 - RESAMPLE_PHASE_BITS);
    const uint32_t rest = fraction & ((1u << (32 - RESAMPLE_PHASE_BITS)) - 1);
    Between between;
    between.taps = Phases().taps[phase];
    between.next = between.taps + UNSTRETCHED_TAPS;
    between.within = static_cast<float>(rest) * (1.0f / (1u << (32 - RESAMPLE_PHASE_BITS)));
    between.at = static_cast<size_t>(static_cast<int64_t>(position >> 32) + UNSTRETCHED_FIRST - from);
    return between;
}

inline float Interpolated(__m128 sums, __m128 nextSums, float within) {
    float first = LaneSum(sums), second = LaneSum(nextSums);
    return first + (second - first) * within;
}

// One channel between two tabulated phases: its sum over the one phase's
// taps and over the next's, `within` of the way from the first to the
// second. Two output frames at a time, whose sums are independent of each
// other's, so that the processor adds them side by side.
void RunUnstretchedMono(const float* samples, int64_t from, uint64_t position, uint64_t step, uint32_t frames,
                        float* out) {
    const int groups = UNSTRETCHED_TAPS / 4;
    uint32_t i = 0;
    for (; i + 1 < frames; i += 2, position += 2 * step) {
        const Between p = BetweenAt(position, from), q = BetweenAt(position + step, from);
        const float* x = samples + p.at;
        const float* y = samples + q.at;
        __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps(), c = _mm_setzero_ps(), d = _mm_setzero_ps();
#pragma GCC unroll 1
    for (int g = 0; g < groups; ++g) {
            __m128 u = Load4(x + 4 * g), v = Load4(y + 4 * g);
            a = _mm_add_ps(a, _mm_mul_ps(u, _mm_load_ps(p.taps + 4 * g)));
            b = _mm_add_ps(b, _mm_mul_ps(u, _mm_load_ps(p.next + 4 * g)));
            c = _mm_add_ps(c, _mm_mul_ps(v, _mm_load_ps(q.taps + 4 * g)));
            d = _mm_add_ps(d, _mm_mul_ps(v, _mm_load_ps(q.next + 4 * g)));
        }
        out[i] = Interpolated(a, b, p.within);
        out[i + 1] = Interpolated(c, d, q.within);
    }
    if (i == frames) return;
    const Between p = BetweenAt(position, from);
    const float* x = samples + p.at;
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
#pragma GCC unroll 1
    for (int g = 0; g < groups; ++g) {
        __m128 u = Load4(x + 4 * g);
        a = _mm_add_ps(a, _mm_mul_ps(u, _mm_load_ps(p.taps + 4 * g)));
        b = _mm_add_ps(b, _mm_mul_ps(u, _mm_load_ps(p.next + 4 * g)));
    }
    out[i] = Interpolated(a, b, p.within);
}

// Two channels, a frame at a time: four sums side by side already.
void RunUnstretchedStereo(const float* left, const float* right, int64_t from, uint64_t position, uint64_t step,
                          uint32_t frames, float* out) {
    const int groups = UNSTRETCHED_TAPS / 4;
    for (uint32_t i = 0; i < frames; ++i, position += step) {
        const Between p = BetweenAt(position, from);
        const float* x = left + p.at;
        const float* y = right + p.at;
        __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps(), c = _mm_setzero_ps(), d = _mm_setzero_ps();
#pragma GCC unroll 1
    for (int g = 0; g < groups; ++g) {
            __m128 t = _mm_load_ps(p.taps + 4 * g), n = _mm_load_ps(p.next + 4 * g);
            __m128 u = Load4(x + 4 * g), v = Load4(y + 4 * g);
            a = _mm_add_ps(a, _mm_mul_ps(u, t));
            b = _mm_add_ps(b, _mm_mul_ps(u, n));
            c = _mm_add_ps(c, _mm_mul_ps(v, t));
            d = _mm_add_ps(d, _mm_mul_ps(v, n));
        }
        out[2 * i] = Interpolated(a, b, p.within);
        out[2 * i + 1] = Interpolated(c, d, p.within);
    }
}

// Four stretched taps at source frames `frames` (as floats), `at` past the
// position's whole frame: the table read at each one's distance times
// `steps`, interpolated between its two points, times the scale.
inline __m128 StretchedTaps(__m128 frames, __m128 at, __m128 steps, __m128 last, __m128 scale,
                            const TablePoint* table) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 distance = _mm_and_ps(_mm_sub_ps(frames, at), magnitude);
    // At and past the last point the table holds 0, and 0 towards the next.
    __m128 point = _mm_min_ps(_mm_mul_ps(distance, steps), last);
    __m128i index = _mm_cvttps_epi32(point);
    __m128 within = _mm_sub_ps(point, _mm_cvtepi32_ps(index));
    alignas(16) int32_t indices[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(indices), index);
    __m128 p0 = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(table + indices[0]));
    __m128 p1 = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(table + indices[1]));
    __m128 p2 = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(table + indices[2]));
    __m128 p3 = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(table + indices[3]));
    __m128 low = _mm_unpacklo_ps(p0, p1);   // value 0, value 1, toNext 0, toNext 1
    __m128 high = _mm_unpacklo_ps(p2, p3);  // the same of 2 and 3
    __m128 values = _mm_movelh_ps(low, high);
    __m128 toNext = _mm_movehl_ps(high, low);
    return _mm_mul_ps(_mm_add_ps(values, _mm_mul_ps(toNext, within)), scale);
}

// One or two channels through taps of their own for each output frame,
// taken at its distances from the source frames.
void RunStretched(const ResampleFilter& filter, const float* left, const float* right, int64_t from,
                  uint64_t position, uint64_t step, uint32_t frames, float* out) {
    const TablePoint* table = Table().points;
    const __m128 steps = _mm_set1_ps(filter.scale * TABLE_STEPS);
    const __m128 last = _mm_set1_ps(static_cast<float>(RESAMPLE_HALF_WIDTH * TABLE_STEPS));
    const __m128 scale = _mm_set1_ps(filter.scale);
    const __m128 four = _mm_set1_ps(4.0f);
    const __m128 firstFrames = _mm_add_ps(_mm_set1_ps(static_cast<float>(filter.first)), _mm_set_ps(3, 2, 1, 0));
    const int groups = filter.count / 4;
    for (uint32_t i = 0; i < frames; ++i, position += step) {
        const __m128 at = _mm_set1_ps(static_cast<float>(static_cast<uint32_t>(position)) * (1.0f / 4294967296.0f));
        const size_t offset = static_cast<size_t>(static_cast<int64_t>(position >> 32) + filter.first - from);
        const float* l = left + offset;
        __m128 sourceFrames = firstFrames;
        __m128 a = _mm_setzero_ps();
        if (right == nullptr) {
            for (int g = 0; g < groups; ++g, sourceFrames = _mm_add_ps(sourceFrames, four)) {
                __m128 taps = StretchedTaps(sourceFrames, at, steps, last, scale, table);
                a = _mm_add_ps(a, _mm_mul_ps(Load4(l + 4 * g), taps));
            }
            out[i] = LaneSum(a);
            continue;
        }
        const float* r = right + offset;
        __m128 b = _mm_setzero_ps();
        for (int g = 0; g < groups; ++g, sourceFrames = _mm_add_ps(sourceFrames, four)) {
            __m128 taps = StretchedTaps(sourceFrames, at, steps, last, scale, table);
            a = _mm_add_ps(a, _mm_mul_ps(Load4(l + 4 * g), taps));
            b = _mm_add_ps(b, _mm_mul_ps(Load4(r + 4 * g), taps));
        }
        out[2 * i] = LaneSum(a);
        out[2 * i + 1] = LaneSum(b);
    }
}

}  // namespace

float ResampleScale(uint32_t rateHz, uint32_t outRateHz) {
    if (rateHz <= outRateHz || rateHz == 0) return 1.0f;
    // Never stretched past what the taps hold: only a rate out of DirectSound's range would be.
    float lowest = static_cast<float>(RESAMPLE_MIN_OUTPUT_RATE_HZ) / RESAMPLE_MAX_SOURCE_RATE_HZ;
    float scale = static_cast<float>(outRateHz) / static_cast<float>(rateHz);
    return scale < lowest ? lowest : scale;
}

ResampleFilter FilterFor(uint32_t rateHz, uint32_t outRateHz) {
    ResampleFilter filter;
    filter.scale = ResampleScale(rateHz, outRateHz);
    if (filter.scale >= 1.0f) {
        filter.first = UNSTRETCHED_FIRST;
        filter.count = UNSTRETCHED_TAPS;
        return filter;
    }
    // Source frames whose distance from the position, stretched, lies within the half-width.
    int reach = static_cast<int>(RESAMPLE_HALF_WIDTH / filter.scale) + 1;
    if (reach > RESAMPLE_MAX_TAPS / 2 - 4) reach = RESAMPLE_MAX_TAPS / 2 - 4;
    filter.first = 1 - reach;
    filter.count = (2 * reach + 3) / 4 * 4;
    return filter;
}

void ResampleRun(const ResampleFilter& filter, const float* left, const float* right, int64_t from,
                 uint64_t position, uint64_t step, uint32_t frames, float* out) {
    if (filter.scale >= 1.0f && right == nullptr) {
        RunUnstretchedMono(left, from, position, step, frames, out);
        return;
    }
    if (filter.scale >= 1.0f) {
        RunUnstretchedStereo(left, right, from, position, step, frames, out);
        return;
    }
    RunStretched(filter, left, right, from, position, step, frames, out);
}

}  // namespace panelhost
