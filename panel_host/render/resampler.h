// The render's band-limited resampler: a Kaiser-windowed sinc low-pass,
// tabulated once, from which the taps of each output frame are taken for a
// voice's position between two source frames and its rate against the
// output's. State: the tables, built at first use and only read after.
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
    RESAMPLE_PHASE_BITS = 9,  // positions between two frames the unstretched taps are tabulated at
};

// An output frame's taps over the source frames from `first` on (counted
// from the position's whole frame); `count` is a multiple of four, the taps
// past the filter's reach 0. Unstretched, the frame is the interpolation
// between two tabulated phases: `taps` and `next`, `within` of the way.
struct ResampleTaps {
    int32_t first;
    int count;
    const float* taps;
    const float* next;  // null when stretched: `taps` is the frame's own
    float within;
};

// How far a voice's frames are stretched under the filter: 1 when it plays
// at or below the output's rate (the filter follows the source's rate),
// outRateHz / rateHz above it (it follows the output's, removing what the
// output cannot hold instead of folding it back).
float ResampleScale(uint32_t rateHz, uint32_t outRateHz);

// The taps of an output frame whose position lies `fraction` (32-bit fixed
// point) past a whole source frame. A stretched frame's taps are computed
// into `scratch` (RESAMPLE_MAX_TAPS floats).
void ResampleTapsAt(uint32_t fraction, float scale, float* scratch, ResampleTaps* taps);

// The sum of `count` (a multiple of four) products, always in the same
// order: the same result in both widths.
float DotProduct(const float* a, const float* b, int count);

}  // namespace panelhost
