// The spectral fingerprint of a run's sound, kept beside its levels: per
// channel and 10 ms window, the level in each of nine octave bands from
// 63 Hz to 16 kHz, from a bank of band-pass filters run over the render's
// own samples at its rate. What a listener tells apart that a level cannot
// (a whine at 9 kHz or at 5 kHz, an engine take brighter or duller than the
// last) moves energy from band to band; what sounds the same (the same file
// at 8 bits, or resampled) keeps each band's share of it.
//
// Each band is two equal second-order band-pass sections (12 dB an octave
// outside the band, 3 dB down at its edges). The filters run in doubles on
// the render's SSE arithmetic, and their coefficients and the decibels are
// worked out here by additions, multiplications and divisions alone (no
// library sine or logarithm, whose last bits differ between the two
// runtimes): both widths keep the same bands to the bit. Holds no state
// beyond the record it is given.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace panelhost {

enum {
    LEVEL_BANDS = 9,     // 63 Hz to 16 kHz
    BAND_FLOOR_DB = 80,  // a band quieter than -80 dBFS is kept as -80: silence
};

// The band's nominal centre, as a band is named (63, 125, ... 16000 Hz).
int BandNominalHz(int band);
// Its exact centre (62.5 Hz times 2 to the band) and its edges, half an octave either side.
double BandCentreHz(int band);
double BandLowHz(int band);
double BandHighHz(int band);
// The band that holds `hz` (its low edge in it, its high edge not); -1 outside them all.
int BandOf(double hz);
// The bands a render at rateHz keeps, from the lowest: those whose centre
// lies below 0.4 of the rate, the part of the spectrum the render's
// resampler passes (all nine at 44100 Hz and above).
int BandsAtRate(int rateHz);

// 10 log10(power) rounded to a whole number of `stepDb`, and no lower than
// floorDb: the same to the bit in both widths. 0 or less is floorDb.
double RoundedDb(double power, double stepDb, double floorDb);

// The filters of one or two channels and what they have summed of the window they are in.
struct BandFilters {
    int bands = 0;     // kept: BandsAtRate of the render's rate
    int channels = 0;  // 1 or 2; 0: no bands kept
    double b0[LEVEL_BANDS] = {}, a1[LEVEL_BANDS] = {}, a2[LEVEL_BANDS] = {};  // a section's, normalised
    // [band][section][its two delays][channel], transposed direct form II
    double state[LEVEL_BANDS][2][2][2] = {};
    bool resting = true;  // every delay 0: silence in is silence out, and nothing is filtered
};

// Filters for `channels` (1 or 2) at rateHz, at rest; another count of channels keeps none.
void StartBands(BandFilters* filters, int rateHz, int channels);
// Filters interleaved 16-bit frames, adding the square of each band's output
// to sums[band * 2 + channel] (full scale 1.0).
void FilterBands(BandFilters* filters, const int16_t* samples, size_t frames, double* sums);

}  // namespace panelhost
