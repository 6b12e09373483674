// The octave bands a render keeps beside its levels, as a spectrum analyser
// would show them: a tone sounds in its own band at its own level and far
// less an octave and more away, at any render rate; white noise fills every
// band kept in the measure of its width; a band is kept where the render's
// rate holds it; silence is the floor and costs no filtering; and the
// rounding to a file's steps is that of the decibel.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "render/render_levels.h"

using namespace panelhost;

namespace {

const double Pi = 3.14159265358979323846;

// `seconds` of a sine at `hz` and `dbfs` (as a level: RMS against full scale)
// on both channels, the right one `rightDb` quieter.
std::vector<int16_t> Tone(int rateHz, double hz, double dbfs, double seconds, double rightDb = 0) {
    size_t frames = static_cast<size_t>(seconds * rateHz);
    std::vector<int16_t> samples(2 * frames);
    double amplitude = sqrt(2.0) * pow(10.0, dbfs / 20.0) * 32767;
    for (size_t i = 0; i < frames; ++i) {
        double v = sin(2 * Pi * hz * static_cast<double>(i) / rateHz);
        samples[2 * i] = static_cast<int16_t>(lround(amplitude * v));
        samples[2 * i + 1] = static_cast<int16_t>(lround(amplitude * pow(10.0, -rightDb / 20.0) * v));
    }
    return samples;
}

SoundLevels Levels(int rateHz, const std::vector<int16_t>& samples) {
    SoundLevels levels;
    StartLevels(&levels, rateHz, 2);
    AddLevels(&levels, samples.data(), samples.size() / 2);
    return levels;
}

// The band's level in a window well after the filters settle.
int Settled(const SoundLevels& levels, int channel, int band) { return WindowBandDb(levels, levels.Windows() - 2, channel, band); }

TEST(RenderBandsTest, ATonesBandHoldsItAtItsLevelAndTheOthersFarLess) {
    for (int rateHz : {48000, 44100, 22050, 8000}) {
        SCOPED_TRACE(rateHz);
        const int kept = BandsAtRate(rateHz);
        for (int band = 0; band < kept; ++band) {
            SCOPED_TRACE(BandNominalHz(band));
            SoundLevels levels = Levels(rateHz, Tone(rateHz, BandCentreHz(band), -12, 0.3, 6));
            ASSERT_EQ(kept, levels.bands);
            EXPECT_NEAR(-12, Settled(levels, 0, band), 1) << "the left at its level";
            EXPECT_NEAR(-18, Settled(levels, 1, band), 1) << "the right 6 dB quieter";
            for (int other = 0; other < kept; ++other) {
                int octaves = other > band ? other - band : band - other;
                if (octaves == 0) continue;
                // 9 dB down an octave away, 20 dB two octaves away (more near the rate's top, whose bands are squeezed).
                EXPECT_LE(Settled(levels, 0, other), -12 - (octaves == 1 ? 8 : 20)) << "band " << BandNominalHz(other);
            }
        }
    }
}

// A whine moved from 9 kHz to 5 kHz at the same level: its level stays, its bands do not.
TEST(RenderBandsTest, AWhineAtAnotherPitchMovesFromBandToBandAtTheSameLevel) {
    SoundLevels high = Levels(48000, Tone(48000, 9000, -12, 0.2));
    SoundLevels low = Levels(48000, Tone(48000, 5000, -12, 0.2));
    int w = high.Windows() - 2;
    EXPECT_EQ(WindowDb(high, w, 0, 0.5, -80), WindowDb(low, w, 0, 0.5, -80));
    const int b4k = BandOf(5000), b8k = BandOf(9000), b16k = BandOf(16000);
    ASSERT_EQ(6, b4k);
    ASSERT_EQ(7, b8k);
    EXPECT_GE(Settled(high, 0, b8k) - Settled(low, 0, b8k), 4);
    EXPECT_GE(Settled(low, 0, b4k) - Settled(high, 0, b4k), 8);
    EXPECT_GE(Settled(high, 0, b16k) - Settled(low, 0, b16k), 8);
}

// White noise: each band holds the noise's power in its width, an octave's
// share of the spectrum up to the render's Nyquist frequency.
TEST(RenderBandsTest, NoiseFillsEachBandInTheMeasureOfItsWidth) {
    const int rateHz = 48000;
    std::vector<int16_t> samples(2 * rateHz / 2);
    uint32_t seed = 12345;
    for (int16_t& v : samples) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) - 32768) / 4;  // uniform, -12 dB of full scale's range
    }
    SoundLevels levels = Levels(rateHz, samples);
    // Over the windows after the lowest band settles: a window of 10 ms holds
    // a cycle or two of the lowest bands' width, so one alone is a lottery.
    auto mean = [&](auto dbOf) {
        double power = 0;
        for (int w = 10; w < levels.Windows() - 1; ++w) power += pow(10.0, dbOf(w) / 10.0);
        return 10 * log10(power / (levels.Windows() - 11));
    };
    double total = mean([&](int w) { return WindowDb(levels, w, 0, 0.5, -80); });
    for (int band = 0; band + 1 < levels.bands; ++band) {  // the top band reaches past the rate's Nyquist frequency
        SCOPED_TRACE(BandNominalHz(band));
        double share = 10 * log10((BandHighHz(band) - BandLowHz(band)) / (rateHz / 2.0));
        // The band's shape (two sections, not a brick wall) takes a little more than its edges.
        EXPECT_NEAR(total + share, mean([&](int w) { return WindowBandDb(levels, w, 0, band); }), 2.0);
    }
}

TEST(RenderBandsTest, TheBandsKeptAreThoseTheRatesResamplerPasses) {
    EXPECT_EQ(9, BandsAtRate(192000));
    EXPECT_EQ(9, BandsAtRate(48000));
    EXPECT_EQ(9, BandsAtRate(44100));
    EXPECT_EQ(8, BandsAtRate(32000));
    EXPECT_EQ(8, BandsAtRate(22050));
    EXPECT_EQ(6, BandsAtRate(8000));
    const struct {
        double hz;
        int band;
    } cases[] = {{44, -1}, {45, 0}, {63, 0}, {88, 0}, {89, 1}, {1000, 4}, {5000, 6}, {9000, 7}, {16000, 8}, {22700, -1}};
    for (const auto& c : cases) EXPECT_EQ(c.band, BandOf(c.hz)) << c.hz;
    SoundLevels levels;
    StartLevels(&levels, 48000, 2, false);
    EXPECT_EQ(0, levels.bands) << "without its fingerprint";
}

// Silence is the floor in every band, after a sound too once its ring has
// died away, and the filters rest: a silent render costs no filtering.
TEST(RenderBandsTest, SilenceIsTheFloorAndTheFiltersRest) {
    std::vector<int16_t> samples = Tone(48000, 63, -6, 0.2);
    samples.resize(samples.size() + 2 * 48000, 0);  // then 1 s of silence
    SoundLevels levels = Levels(48000, samples);
    EXPECT_TRUE(levels.bandFilters.resting);
    for (int band = 0; band < levels.bands; ++band) EXPECT_EQ(-BAND_FLOOR_DB, Settled(levels, 0, band));
    SoundLevels silent = Levels(48000, std::vector<int16_t>(2 * 4800, 0));
    EXPECT_TRUE(silent.bandFilters.resting);
    EXPECT_EQ(10, silent.Windows());
    for (int band = 0; band < silent.bands; ++band) EXPECT_EQ(-BAND_FLOOR_DB, WindowBandDb(silent, 3, 1, band));
}

TEST(RenderBandsTest, RoundedDbIsTheDecibelToItsStep) {
    for (double db = -79.71; db < 3; db += 0.0625) {  // off the steps' own halves
        double power = pow(10.0, db / 10);
        EXPECT_EQ(floor(db / 0.5 + 0.5) * 0.5, RoundedDb(power, 0.5, -80)) << db;
        EXPECT_EQ(floor(db + 0.5), RoundedDb(power, 1.0, -80)) << db;
    }
    EXPECT_EQ(-80, RoundedDb(1e-9, 0.5, -80));
    EXPECT_EQ(-80, RoundedDb(0, 0.5, -80));
    EXPECT_EQ(-80, RoundedDb(-1, 0.5, -80));
    EXPECT_EQ(-80, RoundedDb(NAN, 0.5, -80));
    EXPECT_EQ(0, RoundedDb(1, 0.5, -80));
    EXPECT_EQ(-3, RoundedDb(0.5, 0.5, -80));
}

}  // namespace
