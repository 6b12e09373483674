// The resampler's filter: a Kaiser-windowed sinc tabulated at TABLE_STEPS
// points a frame, and the taps of whole output frames taken from it once
// into tables of phases: unstretched, 2^RESAMPLE_NEAREST_BITS positions
// between two frames of which a frame takes the nearest; stretched, a table
// for each rate, whose phases a frame lies between. The tables are computed
// with additions, multiplications and divisions only (no library sine or
// exponential, whose last bits differ between the 32-bit and 64-bit
// runtimes), so both widths render the same samples.
// [SECTION] The filter            the windowed sinc, tabulated
// [SECTION] The phases            the unstretched table and the stretched tables of each rate
// [SECTION] The sums              four lanes of SSE2 over the taps, two frames side by side
#include "resampler.h"

#include <emmintrin.h>  // four lanes of SSE2
#include <stddef.h>     // size_t
#include <string.h>     // memcpy

#include <memory>
#include <vector>

namespace panelhost {

namespace {

// [SECTION] The filter

enum {
    TABLE_STEPS = 512,  // table points a frame: its interpolation error stays below -100 dB
    TABLE_SIZE = RESAMPLE_HALF_WIDTH * TABLE_STEPS + 2,  // and a zero past the last, for the interpolation
};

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

// [SECTION] The phases

enum {
    NEAREST_PHASES = 1 << RESAMPLE_NEAREST_BITS,
    UNSTRETCHED_FIRST = 1 - RESAMPLE_HALF_WIDTH,  // from 31 frames before the position's whole frame
    UNSTRETCHED_TAPS = 2 * RESAMPLE_HALF_WIDTH,   // to 32 after it: the filter's whole reach
    STRETCHED_PHASE_STEPS = 512,  // phases a stretched table holds at least within the filter's frame
};
static_assert(UNSTRETCHED_TAPS % 4 == 0, "a phase's row is whole groups of four, each aligned");

// The unstretched taps at each of NEAREST_PHASES positions past a whole
// frame, from the table by linear interpolation between its points. The
// nearest phase is at most 1/(2 NEAREST_PHASES) of a frame from a frame's
// own position: for a tone at 0.45 of the rate an error of -81 dB at the
// very most, spread over many components that each stay below -88 dB.
struct NearestTable {
    alignas(64) float taps[NEAREST_PHASES][UNSTRETCHED_TAPS];  // a row on four whole cache lines
    NearestTable() {
        const float* table = Table().values;
        for (int p = 0; p < NEAREST_PHASES; ++p) {
            for (int k = 0; k < UNSTRETCHED_TAPS; ++k) {
                double distance = (k + UNSTRETCHED_FIRST) - static_cast<double>(p) / NEAREST_PHASES;
                double point = (distance < 0 ? -distance : distance) * TABLE_STEPS;
                int index = static_cast<int>(point);
                double within = point - index;
                taps[p][k] = index + 1 < TABLE_SIZE
                                 ? static_cast<float>(table[index] + (table[index + 1] - table[index]) * within)
                                 : 0.0f;
            }
        }
    }
};

// Static storage, where its rows keep their alignment (the 32-bit runtime's
// heap aligns to 8 bytes only); made at the first unstretched frame.
const NearestTable& Nearest() {
    static const NearestTable nearest;
    return nearest;
}

}  // namespace

// The taps of one stretched rate at 2^bits phases past a whole frame (and
// the next frame's phase 0, for the interpolation from the last), a row of
// `count` each from `first` on. Its phases are as close together under
// the filter as 1/STRETCHED_PHASE_STEPS of the filter's frame, whatever the
// stretch: a table is at most about 300 KB.
struct ResampleTable {
    uint32_t rateHz = 0;
    uint32_t outRateHz = 0;
    uint64_t lastUse = 0;
    int bits = 0;
    int first = 0;
    int count = 0;
    std::vector<float> storage;
    float* rows = nullptr;  // 16-byte aligned within storage
    size_t Bytes() const { return storage.size() * sizeof(float); }
};

namespace {

// A tap of a stretched frame at `distance` source frames from its position.
float StretchedTap(float distance, float scale) {
    const float* table = Table().values;
    const float steps = scale * TABLE_STEPS;
    const float last = static_cast<float>(RESAMPLE_HALF_WIDTH * TABLE_STEPS);
    float point = (distance < 0 ? -distance : distance) * steps;
    if (point >= last) return 0.0f;
    int index = static_cast<int>(point);
    float within = point - static_cast<float>(index);
    return (table[index] + (table[index + 1] - table[index]) * within) * scale;
}

void BuildStretched(ResampleTable* t, const ResampleFilter& filter) {
    int bits = 0;
    while (static_cast<float>(1 << bits) < filter.scale * STRETCHED_PHASE_STEPS) ++bits;
    const int phases = 1 << bits;
    t->bits = bits;
    t->first = filter.first;
    t->count = filter.count;
    t->storage.assign(static_cast<size_t>(phases + 1) * filter.count + 3, 0.0f);
    size_t misaligned = reinterpret_cast<uintptr_t>(t->storage.data()) / sizeof(float) % 4;
    t->rows = t->storage.data() + (4 - misaligned) % 4;
    for (int p = 0; p <= phases; ++p) {
        const float at = static_cast<float>(p) / static_cast<float>(phases);
        float* row = t->rows + static_cast<size_t>(p) * filter.count;
        for (int k = 0; k < filter.count; ++k) row[k] = StretchedTap(static_cast<float>(filter.first + k) - at, filter.scale);
    }
}

// The stretched tables made so far, the least recently used dropped past
// this much: a voice whose rate sweeps leaves a table for every rate.
const size_t StretchedCacheBytes = 32u << 20;

struct StretchedCache {
    std::vector<std::unique_ptr<ResampleTable>> tables;
    size_t bytes = 0;
    uint64_t uses = 0;
};

StretchedCache& Cache() {
    static StretchedCache cache;
    return cache;
}

const ResampleTable& StretchedFor(uint32_t rateHz, uint32_t outRateHz, const ResampleFilter& filter) {
    StretchedCache& cache = Cache();
    ++cache.uses;
    for (const std::unique_ptr<ResampleTable>& t : cache.tables) {
        if (t->rateHz != rateHz || t->outRateHz != outRateHz) continue;
        t->lastUse = cache.uses;
        return *t;
    }
    std::unique_ptr<ResampleTable> made(new ResampleTable);
    made->rateHz = rateHz;
    made->outRateHz = outRateHz;
    made->lastUse = cache.uses;
    BuildStretched(made.get(), filter);
    while (!cache.tables.empty() && cache.bytes + made->Bytes() > StretchedCacheBytes) {
        size_t oldest = 0;
        for (size_t i = 1; i < cache.tables.size(); ++i) {
            if (cache.tables[i]->lastUse < cache.tables[oldest]->lastUse) oldest = i;
        }
        cache.bytes -= cache.tables[oldest]->Bytes();
        cache.tables.erase(cache.tables.begin() + static_cast<long>(oldest));
    }
    cache.bytes += made->Bytes();
    cache.tables.push_back(std::move(made));
    return *cache.tables.back();
}

// [SECTION] The sums

// Four samples from anywhere, kept in a register for each of their uses
// (left to itself the compiler reads them again for the second, and reads
// are what these sums wait on).
inline __m128 Load4(const float* at) {
    __m128 four;
    memcpy(&four, at, sizeof(four));
    __asm__("" : "+x"(four));
    return four;
}

// The four samples one frame further on than `at`, from `at` and the four after it.
inline __m128 OneOn(__m128 at, __m128 after) {
    __m128 ends = _mm_shuffle_ps(at, after, _MM_SHUFFLE(0, 0, 3, 3));
    return _mm_shuffle_ps(at, ends, _MM_SHUFFLE(2, 0, 2, 1));
}

// Four lanes summed pairwise: (0 + 1) + (2 + 3).
inline float LaneSum(__m128 sums) {
    __m128 pairs = _mm_add_ps(sums, _mm_shuffle_ps(sums, sums, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}

inline void AddFrame(const ResampleOutput& out, uint32_t i, float left, float right) {
    out.frames[2 * i] += left * out.leftGain;
    out.frames[2 * i + 1] += right * out.rightGain;
}

inline void AddFrame(const ResampleOutput& out, uint32_t i, float both) { AddFrame(out, i, both, both); }

inline __m128 AddProduct(__m128 sums, __m128 samples, const float* taps) {
    return _mm_add_ps(sums, _mm_mul_ps(samples, _mm_load_ps(taps)));
}

// The unstretched table is larger than the processor's nearer caches: the
// rows of the frames to come are asked for while these are summed.
inline void Prefetch(const float* row) {
    const char* at = reinterpret_cast<const char*>(row);
    for (int line = 0; line < UNSTRETCHED_TAPS * 4; line += 64) _mm_prefetch(at + line, _MM_HINT_T0);
}

// Where an unstretched frame lies: its row of taps, and its first source
// frame counted from the samples' first.
struct NearestAt {
    const float* taps;
    size_t at;
};

inline NearestAt NearestFor(const NearestTable& table, uint64_t position, int64_t from) {
    const uint64_t rounded = position + (1u << (31 - RESAMPLE_NEAREST_BITS));
    const uint32_t phase = static_cast<uint32_t>(rounded) >> (32 - RESAMPLE_NEAREST_BITS);
    return {table.taps[phase], static_cast<size_t>(static_cast<int64_t>(rounded >> 32) + UNSTRETCHED_FIRST - from)};
}

// One channel, two output frames at a time: their sums are independent of
// each other's (the processor adds them side by side), and the second's
// samples are the first's or one frame further on (read once for both):
// at or below the output's rate a step is at most a frame. The loops stay
// loops: unrolled whole, they spill the 32-bit build's eight registers.
void RunUnstretchedMono(const float* samples, int64_t from, uint64_t position, uint64_t step, uint32_t frames,
                        const ResampleOutput& out) {
    const NearestTable& table = Nearest();
    const int groups = UNSTRETCHED_TAPS / 4;
    uint32_t i = 0;
    for (; i + 1 < frames; i += 2, position += 2 * step) {
        const NearestAt p = NearestFor(table, position, from), q = NearestFor(table, position + step, from);
        Prefetch(NearestFor(table, position + 6 * step, from).taps);
        Prefetch(NearestFor(table, position + 7 * step, from).taps);
        const float* x = samples + p.at;
        __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
        if (q.at == p.at) {
#pragma GCC unroll 1
            for (int g = 0; g < groups; ++g) {
                __m128 u = Load4(x + 4 * g);
                a = AddProduct(a, u, p.taps + 4 * g);
                b = AddProduct(b, u, q.taps + 4 * g);
            }
        } else {
            __m128 u = Load4(x);
#pragma GCC unroll 1
            for (int g = 0; g < groups; ++g) {
                __m128 after = Load4(x + 4 * g + 4);
                a = AddProduct(a, u, p.taps + 4 * g);
                b = AddProduct(b, OneOn(u, after), q.taps + 4 * g);
                u = after;
            }
        }
        AddFrame(out, i, LaneSum(a));
        AddFrame(out, i + 1, LaneSum(b));
    }
    if (i == frames) return;
    const NearestAt p = NearestFor(table, position, from);
    __m128 a = _mm_setzero_ps();
    for (int g = 0; g < groups; ++g) a = AddProduct(a, Load4(samples + p.at + 4 * g), p.taps + 4 * g);
    AddFrame(out, i, LaneSum(a));
}

void RunUnstretchedStereo(const float* left, const float* right, int64_t from, uint64_t position, uint64_t step,
                          uint32_t frames, const ResampleOutput& out) {
    const NearestTable& table = Nearest();
    const int groups = UNSTRETCHED_TAPS / 4;
    for (uint32_t i = 0; i < frames; ++i, position += step) {
        const NearestAt p = NearestFor(table, position, from);
        __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
        for (int g = 0; g < groups; ++g) {
            a = AddProduct(a, Load4(left + p.at + 4 * g), p.taps + 4 * g);
            b = AddProduct(b, Load4(right + p.at + 4 * g), p.taps + 4 * g);
        }
        AddFrame(out, i, LaneSum(a), LaneSum(b));
    }
}

// Where a stretched frame lies: the phase before it and the next, how far
// it is from the one to the other, and its first source frame counted from
// the samples' first.
struct BetweenAt {
    const float* taps;
    const float* next;
    float within;
    size_t at;
};

inline BetweenAt BetweenFor(const ResampleTable& t, uint64_t position, int64_t from) {
    const uint32_t fraction = static_cast<uint32_t>(position);
    const uint32_t rest = fraction & ((1u << (32 - t.bits)) - 1);
    const float* taps = t.rows + static_cast<size_t>(fraction >> (32 - t.bits)) * t.count;
    return {taps, taps + t.count, static_cast<float>(rest) * (1.0f / static_cast<float>(1u << (32 - t.bits))),
            static_cast<size_t>(static_cast<int64_t>(position >> 32) + t.first - from)};
}

inline float Interpolated(__m128 sums, __m128 nextSums, float within) {
    float first = LaneSum(sums), second = LaneSum(nextSums);
    return first + (second - first) * within;
}

// One channel between two phases of its rate's table: its sum over the one
// phase's taps and over the next's, `within` of the way from the first to
// the second. Two output frames at a time, side by side.
void RunStretchedMono(const ResampleTable& t, const float* samples, int64_t from, uint64_t position, uint64_t step,
                      uint32_t frames, const ResampleOutput& out) {
    const int groups = t.count / 4;
    uint32_t i = 0;
    for (; i + 1 < frames; i += 2, position += 2 * step) {
        const BetweenAt p = BetweenFor(t, position, from), q = BetweenFor(t, position + step, from);
        __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps(), c = _mm_setzero_ps(), d = _mm_setzero_ps();
        for (int g = 0; g < groups; ++g) {
            __m128 u = Load4(samples + p.at + 4 * g);
            a = AddProduct(a, u, p.taps + 4 * g);
            b = AddProduct(b, u, p.next + 4 * g);
            __m128 v = Load4(samples + q.at + 4 * g);
            c = AddProduct(c, v, q.taps + 4 * g);
            d = AddProduct(d, v, q.next + 4 * g);
        }
        AddFrame(out, i, Interpolated(a, b, p.within));
        AddFrame(out, i + 1, Interpolated(c, d, q.within));
    }
    if (i == frames) return;
    const BetweenAt p = BetweenFor(t, position, from);
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    for (int g = 0; g < groups; ++g) {
        __m128 u = Load4(samples + p.at + 4 * g);
        a = AddProduct(a, u, p.taps + 4 * g);
        b = AddProduct(b, u, p.next + 4 * g);
    }
    AddFrame(out, i, Interpolated(a, b, p.within));
}

void RunStretchedStereo(const ResampleTable& t, const float* left, const float* right, int64_t from,
                        uint64_t position, uint64_t step, uint32_t frames, const ResampleOutput& out) {
    const int groups = t.count / 4;
    for (uint32_t i = 0; i < frames; ++i, position += step) {
        const BetweenAt p = BetweenFor(t, position, from);
        __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps(), c = _mm_setzero_ps(), d = _mm_setzero_ps();
        for (int g = 0; g < groups; ++g) {
            __m128 u = Load4(left + p.at + 4 * g), v = Load4(right + p.at + 4 * g);
            a = AddProduct(a, u, p.taps + 4 * g);
            b = AddProduct(b, u, p.next + 4 * g);
            c = AddProduct(c, v, p.taps + 4 * g);
            d = AddProduct(d, v, p.next + 4 * g);
        }
        AddFrame(out, i, Interpolated(a, b, p.within), Interpolated(c, d, p.within));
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
    filter.stretched = nullptr;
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
    filter.stretched = &StretchedFor(rateHz, outRateHz, filter);
    return filter;
}

void ResampleRun(const ResampleFilter& filter, const float* left, const float* right, int64_t from,
                 uint64_t position, uint64_t step, uint32_t frames, const ResampleOutput& out) {
    const ResampleTable* stretched = filter.stretched;
    if (stretched == nullptr && right == nullptr) return RunUnstretchedMono(left, from, position, step, frames, out);
    if (stretched == nullptr) return RunUnstretchedStereo(left, right, from, position, step, frames, out);
    if (right == nullptr) return RunStretchedMono(*stretched, left, from, position, step, frames, out);
    RunStretchedStereo(*stretched, left, right, from, position, step, frames, out);
}

}  // namespace panelhost
