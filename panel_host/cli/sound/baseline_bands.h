// The bands of a sound baseline: per 10 ms window and channel, the level in
// each octave band the render keeps (render_bands.h) to the decibel, a run
// of equal windows a line ("band 1.00 1.50 -31 -24 ... | -31 -25 ..."), read
// back strictly and compared with a later render's. What is compared is
// each band's share of its window: the band's level against the window's
// level. A change of loudness alone keeps every share (the level's part of
// the baseline judges it); another sound at the same loudness (another take,
// another pitch, a rate wired to another source) moves energy from band to
// band. Holds no state.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "../run_records.h"  // SoundLevels, BandLevels

namespace panelhost {

// A band's share may move this much (dB) before it differs
// (--band-tolerance): a dozen times the rounding of the file's levels, and
// half what a whine an octave off moves its band by.
constexpr double BAND_TOLERANCE_DB = 6.0;
// A share is counted from here up: a band 20 dB or more below its window
// (1 % of the window's energy or less) is far below it, its changes a noise
// floor's (the hiss of an 8-bit file, a resampler's residue) rather than the sound's.
constexpr double BAND_SHARE_FLOOR_DB = -20.0;
// A window this quiet or quieter, in the baseline or now, has no timbre to
// judge: whether it sounds at all is the level's comparison.
constexpr double BAND_JUDGED_DBFS = -60.0;

// The bands of a baseline as read.
struct BaselineBands {
    int bandsLine = 0;       // its "bands" line; 0: it keeps none (written before they were kept)
    int bands = 0;           // from 63 Hz up
    int channels = 0;
    std::vector<int8_t> db;  // [(window * channels + channel) * bands + band], whole dBFS (-80 to 0)
    std::vector<int> lines;  // [window]: the band line it is on
    int Windows() const { return channels > 0 && bands > 0 ? static_cast<int>(db.size() / (channels * bands)) : 0; }
};

// "bands 63 125 ... 16000\n": the bands the render kept; empty when it kept none.
std::string BandsLine(const SoundLevels& levels);
// A line a run of windows of equal bands, each channel's separated by "|".
std::string BandLines(const SoundLevels& levels);

// Whether a baseline's line is a band line ("band ...").
bool IsBandLine(const char* text);
// The "bands" line, for a baseline of `channels`: the nominal centres of the
// first bands, in order; false, and why in `error`, when it is not.
bool ReadBandsLine(const std::vector<std::string>& words, int lineNumber, int channels, BaselineBands* bands,
                   std::string* error);
// A band line following on from the last, within `windowCount` windows when
// that is not negative, its levels whole dBFS from -BAND_FLOOR_DB to 0;
// false, and why in `error`, when it does not read.
bool ReadBandLine(const char* text, int lineNumber, long windowCount, BaselineBands* bands, std::string* error);

// A span of windows [from, to) in which a band's share of the channel
// differs, with the others that differ in it too: one sound swapped for
// another moves several bands at once, and is one difference.
struct BandSpan {
    int channel = 0, band = 0, from = 0, to = 0;
    double moved = 0;        // the band's share moved, summed over its windows: which band of several is named
    std::vector<int> also;   // the other bands that differ within it, from the lowest
};
// The bands' comparison: the spans longer than `shortest` windows where a
// band both keep differs by more than the tolerance (those of a band with
// only windows too quiet to judge between them one span, and those of a
// channel that overlap one, named by the band that moved most), in order of
// their start, and where a share moved most (window -1: no window was judged).
struct BandDifferences {
    std::vector<BandSpan> spans;
    double largestDb = 0;
    int window = -1, channel = 0, band = 0;
};
// thenLevels and nowLevels are each window's level ([window * channels +
// channel], dBFS to the file's step), what a band's share is of.
BandDifferences DifferingBands(const BaselineBands& then, const std::vector<double>& thenLevels, const SoundLevels& now,
                               const std::vector<double>& nowLevels, int shortest, double toleranceDb);
// "in the 4 kHz band (2.8 to 5.7 kHz): -23 dBFS (line 240) in the baseline,
// -13 dBFS now, in a level of -12.0 dBFS then and -12.0 dBFS now; the 16 kHz
// band too".
std::string BandSpanText(const BaselineBands& then, const std::vector<double>& thenLevels, const SoundLevels& now,
                         const std::vector<double>& nowLevels, const BandSpan& span);
// What the page shows of the span: every band both keep, then and now, a window at a time.
BandLevels ShownBands(const BaselineBands& then, const SoundLevels& now, const BandSpan& span);
// A met comparison's margin: "the largest difference of a band's share of
// its window: 2.0 dB at 1.20 s in the 4 kHz band on the left", or that no
// window was loud enough to judge.
std::string LargestBandDifference(const BandDifferences& differences, int channels);
// "the 4 kHz band (2.8 to 5.7 kHz)".
std::string BandName(int band);

}  // namespace panelhost
