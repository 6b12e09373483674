// The render's band-limited resampler: a Kaiser-windowed sinc low-pass,
// tabulated once, from which the taps of whole output frames are taken for
// a voice's rate against the output's at positions between two source
// frames. State: the tables, built at first use and only read after (a
// stretched rate's kept while it is among the most recently used).
#pragma once

#include <stdint.h>

namespace panelhost {

enum {
    // The filter's half-width in frames of the lower of the two rates: with
    // its cutoff at 0.45 of that rate, flat to 0.4 and at least 90 dB down
    // from 0.5 on.
    RESAMPLE_HALF_WIDTH = 32,
    RESAMPLE_MIN_OUTPUT_RATE_HZ = 8000,
    RESAMPLE_MAX_SOURCE_RATE_HZ = 200000,  // DirectSound's highest playback rate
    // Taps of one output frame at the widest stretch (a 200 kHz voice in an
    // 8 kHz output), in whole groups of four.
    RESAMPLE_MAX_TAPS = 2 * RESAMPLE_HALF_WIDTH * (RESAMPLE_MAX_SOURCE_RATE_HZ / RESAMPLE_MIN_OUTPUT_RATE_HZ) + 8,
    // Positions between two frames the unstretched taps are tabulated at, of
    // which an output frame takes the nearest.
    RESAMPLE_NEAREST_BITS = 14,
    // Source frames past the taps of the last output frame's whole frame
    // that the samples of a run must hold too: a frame at the nearest phase
    // may take the next whole frame's, and the sums read four ahead.
    RESAMPLE_READ_PAST = 8,
};

// How far a voice's frames are stretched under the filter: 1 when it plays
// at or below the output's rate (the filter follows the source's rate),
// outRateHz / rateHz above it (it follows the output's, removing what the
// output cannot hold instead of folding it back).
float ResampleScale(uint32_t rateHz, uint32_t outRateHz);

struct ResampleTable;  // a stretched rate's taps

// The filter of a voice at one rate: its taps of an output frame lie over
// the source frames from `first` on (counted from the position's whole
// frame), `count` of them (a multiple of four; those past the filter's
// reach are 0). A stretched rate's table is made at its first use and
// stays good until the next FilterFor.
struct ResampleFilter {
    float scale;  // ResampleScale's
    int32_t first;
    int count;
    const ResampleTable* stretched;  // null at or below the output's rate
};
ResampleFilter FilterFor(uint32_t rateHz, uint32_t outRateHz);

// Where the filtered frames go: added, each side times its gain, into
// interleaved stereo output frames.
struct ResampleOutput {
    float* frames;
    float leftGain;
    float rightGain;
};

// Filters `frames` output frames, the k-th at `position + k * step` (source
// frames, 32.32 fixed point), from the source frames that `left` (and
// `right`; null for one channel) hold from source frame `from` on: as many
// as the last frame's taps reach and RESAMPLE_READ_PAST more, into `out`
// (one channel on both sides). Unstretched, a frame is the sum over the
// nearest tabulated phase's taps; stretched, the interpolation between the
// sums of the two phases of its rate's table that it lies between. Every
// sum is made in the same order (four lanes, summed pairwise at the end),
// so that both widths give the same result.
void ResampleRun(const ResampleFilter& filter, const float* left, const float* right, int64_t from,
                 uint64_t position, uint64_t step, uint32_t frames, const ResampleOutput& out);

}  // namespace panelhost
