// The render's band-limited resampler: a Kaiser-windowed sinc low-pass,
// tabulated once, from which the taps of each output frame are taken for a
// voice's position between two source frames and its rate against the
// output's. State: the table, built at first use and only read after.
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
    // Taps of one output frame at the widest stretch: a 200 kHz voice in an 8 kHz output.
    RESAMPLE_MAX_TAPS = 2 * RESAMPLE_HALF_WIDTH * (RESAMPLE_MAX_SOURCE_RATE_HZ / RESAMPLE_MIN_OUTPUT_RATE_HZ) + 4,
};

struct ResampleTaps {
    int32_t first = 0;  // the source frame of taps[0], counted from the position's whole frame
    int count = 0;
    float taps[RESAMPLE_MAX_TAPS];
};

// How far a voice's frames are stretched under the filter: 1 when it plays
// at or below the output's rate (the filter follows the source's rate),
// outRateHz / rateHz above it (it follows the output's, removing what the
// output cannot hold instead of folding it back).
float ResampleScale(uint32_t rateHz, uint32_t outRateHz);

// The taps of an output frame whose position lies `fraction` (32-bit
// fixed point) past a whole source frame.
void ResampleTapsAt(uint32_t fraction, float scale, ResampleTaps* taps);

}  // namespace panelhost
