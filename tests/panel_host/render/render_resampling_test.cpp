// The render's resampler as a builder's ear meets it, measured by FFT on
// the render of the real module: a tone from a file of any usual rate,
// played at any rate, comes out at its pitch with nothing else above
// -80 dB; the band is flat to 0.4 of the lower rate; what the output cannot
// hold is removed, not folded; the own rate is an exact copy; a rate change
// is continuous; and nothing after a buffer's samples ever reaches the output.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "render/render_voice.h"  // PlantVoiceGuard
#include "rendered_sound_fixture.h"
#include "spectrum.h"

using namespace panelhost;

namespace {

const double Amplitude = 0.5;
const size_t FftFrames = 16384;
const char* const ToneIni =
    "[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav\n[LVars]\nLvar00=tone\n"
    "[Frequency_Variables]\nLvar00=tone_rate\n";

double Db(double ratio) { return 20 * log10(ratio); }

double Rms(const std::vector<float>& samples, int channel, size_t from, size_t frames) {
    double sum = 0;
    for (size_t i = from; i < from + frames && 2 * i + 1 < samples.size(); ++i) {
        sum += samples[2 * i + channel] * samples[2 * i + channel];
    }
    return sqrt(sum / static_cast<double>(frames));
}

}  // namespace

// The module plays tone.wav (fileRateHz, a tone of toneHz as written) once
// at rateHz; the render from 0.1 s after its start.
class ResampledToneTest : public RenderedSoundTest {
protected:
    std::vector<float> PlayOnce(uint32_t fileRateHz, double toneHz, uint32_t rateHz, double playedSeconds) {
        uint32_t frames = static_cast<uint32_t>(playedSeconds * rateHz);
        folder.Write("tone.wav", wav::PcmWave(1, fileRateHz, 16, wav::Tone16(fileRateHz, frames, toneHz, Amplitude)));
        Start(ToneIni);
        SetVar("tone", 12);  // loaded first: the load writes the file's own rate into the rate variable
        Step();
        SetVar("tone_rate", rateHz);
        SetVar("tone", 1);
        double from = Now() + 0.1;
        Step(static_cast<int>(playedSeconds / FrameSeconds) + 2);
        return RenderedFrom(from);
    }
};

TEST_F(ResampledToneTest, ATonePlayedAtAnyRateComesOutAtItsPitchWithNothingElseAbove80Db) {
    const uint32_t fileRates[] = {11025, 22050, 44100, 48000};
    const uint32_t rates[] = {5512, 11025, 22050, 33075, 44100, 48000, 66150, 88200};
    const double fractions[] = {0.05, 0.25, 0.44};  // of the lower of the voice's rate and the output's
    const double outHz = CurrentRenderFormat().rateHz;
    int n = 0;
    for (uint32_t fileRate : fileRates) {
        for (uint32_t rate : rates) {
            double fraction = fractions[n++ % 3];
            double heardHz = fraction * (rate < outHz ? rate : outHz);
            double writtenHz = heardHz * fileRate / rate;
            SCOPED_TRACE("a " + std::to_string(fileRate) + " Hz file played at " + std::to_string(rate) + " Hz, a " +
                         std::to_string(static_cast<int>(heardHz)) + " Hz tone");
            std::vector<float> heard = PlayOnce(fileRate, writtenHz, rate, 0.5);
            Spectrum s = MeasureSpectrum(heard, 0, 0, FftFrames, outHz);
            EXPECT_NEAR(heardHz, s.peakHz, 1.5) << "pitch";
            if (fraction <= 0.4) {
                EXPECT_NEAR(Db(Amplitude), s.peakDbfs, 1.0) << "level";
            }
            EXPECT_LE(s.spuriousDb, -80) << "at " << s.spuriousHz << " Hz";
            module.Stop();
        }
    }
}

// The render of a tone is as loud as the tone (RMS within 0.1 dB) up to 0.4
// of the lower rate: upsampled, downsampled and at the output's own rate.
TEST_F(ResampledToneTest, TheBandIsFlatToFourTenthsOfTheLowerRate) {
    const struct {
        uint32_t fileRateHz, rateHz;
    } cases[] = {{11025, 5512}, {22050, 22050}, {44100, 44100}, {48000, 88200}, {44100, 66150}, {48000, 48000}};
    const double outHz = CurrentRenderFormat().rateHz;
    for (const auto& c : cases) {
        double lower = c.rateHz < outHz ? c.rateHz : outHz;
        for (double fraction : {0.02, 0.1, 0.2, 0.3, 0.35, 0.4}) {
            double heardHz = fraction * lower;
            SCOPED_TRACE(std::to_string(c.fileRateHz) + " Hz at " + std::to_string(c.rateHz) + " Hz, " +
                         std::to_string(static_cast<int>(heardHz)) + " Hz");
            std::vector<float> heard = PlayOnce(c.fileRateHz, heardHz * c.fileRateHz / c.rateHz, c.rateHz, 0.5);
            EXPECT_NEAR(0, Db(Rms(heard, 0, 0, FftFrames) / (Amplitude * 32767 / 32768 / sqrt(2.0))), 0.1);
            module.Stop();
        }
    }
}

// A tone that played faster lies above what the output holds: it is
// removed (80 dB down at least), not folded back into the band.
TEST_F(ResampledToneTest, WhatLiesAboveTheOutputsNyquistIsRemovedNotFolded) {
    const struct {
        uint32_t fileRateHz;
        double writtenHz;
        uint32_t rateHz;  // the tone is heard at writtenHz * rateHz / fileRateHz
    } cases[] = {{48000, 14400, 88200}, {44100, 20000, 88200}, {44100, 15000, 88200}, {22050, 9000, 66150},
                 {48000, 13000, 96000}, {11025, 5000, 200000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.writtenHz * c.rateHz / c.fileRateHz) + " Hz");
        std::vector<float> heard = PlayOnce(c.fileRateHz, c.writtenHz, c.rateHz, 0.5);
        EXPECT_LE(Db(Rms(heard, 0, 0, FftFrames) / (Amplitude / sqrt(2.0))), -80);
        module.Stop();
    }
}

// The 44.1 kHz recording of a 15 kHz tone at its own rate: 15 kHz, at its level.
TEST_F(ResampledToneTest, A15KhzToneOfA44KhzFileIsHeardAt15Khz) {
    std::vector<float> heard = PlayOnce(44100, 15000, 44100, 0.5);
    Spectrum s = MeasureSpectrum(heard, 1, 0, FftFrames, CurrentRenderFormat().rateHz);
    EXPECT_NEAR(15000, s.peakHz, 1.5);
    EXPECT_NEAR(Db(Amplitude), s.peakDbfs, 1.0);
    EXPECT_LE(s.spuriousDb, -80) << "at " << s.spuriousHz << " Hz";
}

// A file at the output's rate played at its own rate is copied sample for sample.
TEST_F(ResampledToneTest, AtTheOutputsOwnRateTheRenderIsAnExactCopy) {
    const uint32_t rate = CurrentRenderFormat().rateHz;
    std::string samples = wav::Tone16(rate, rate / 2, 1234.5, 0.9);
    folder.Write("tone.wav", wav::PcmWave(1, rate, 16, samples));
    Start(ToneIni);
    SetVar("tone", 1);
    Step(12);
    const std::vector<int16_t>& all = RenderedSamples();
    size_t start = 0;
    while (start < all.size() / 2 && all[2 * start] == 0) ++start;
    ASSERT_LT(start + rate / 2, all.size() / 2);
    size_t differing = 0;
    for (size_t i = 0; i < rate / 2; ++i) {
        int16_t written = static_cast<int16_t>(static_cast<uint8_t>(samples[2 * i]) | (samples[2 * i + 1] << 8));
        // The tone's first sample is 0: the copy starts at its second.
        size_t at = start + i - 1;
        if (i == 0) continue;
        if (all[2 * at] != written || all[2 * at + 1] != written) ++differing;
    }
    EXPECT_EQ(0u, differing);
}

// A loop of whole periods whose rate changes every frame, below, at and
// above the output's rate: no step between two output frames is larger
// than the fastest tone's own, so no change and no wrap clicks.
TEST_F(ResampledToneTest, ARateChangeDuringPlayAndTheLoopsWrapAreContinuous) {
    const uint32_t fileRate = 22050;
    const double toneHz = 1050;  // 21 frames a period: the 2100-frame loop holds 100 of them
    folder.Write("tone.wav", wav::PcmWave(1, fileRate, 16, wav::Tone16(fileRate, 2100, toneHz, Amplitude)));
    Start(ToneIni);
    SetVar("tone", 12);
    Step();
    const uint32_t rates[] = {22050, 30000, 48000, 66150, 90000, 66150, 33075, 11025, 22050};
    double from = Now();
    SetVar("tone", 2);
    for (uint32_t rate : rates) {
        SetVar("tone_rate", rate);
        Step(3);
    }
    std::vector<float> heard = RenderedFrom(from + FrameSeconds);
    const double outHz = CurrentRenderFormat().rateHz;
    double fastestHz = toneHz * 90000 / fileRate;
    double largest = 2 * Amplitude * sin(3.14159265358979323846 * fastestHz / outHz) * 1.02 + 2.0 / 32768;
    double biggest = 0;
    size_t at = 0;
    for (size_t i = 1; i < heard.size() / 2; ++i) {
        double step = fabs(heard[2 * i] - heard[2 * (i - 1)]);
        if (step > biggest) biggest = step, at = i;
    }
    EXPECT_LE(biggest, largest) << "at frame " << at;
    EXPECT_GT(Rms(heard, 0, 0, heard.size() / 2), 0.3) << "it played throughout";
}

// Bytes planted after a buffer's samples: the render of a one-shot and of a
// loop, at rates above and below the output's (a 44.1 kHz file at its own
// rate steps more than a frame a sample), is the same whatever the bytes
// are, and never louder than the file itself.
TEST_F(ResampledToneTest, NothingAfterABuffersSamplesEverReachesTheOutput) {
    const struct {
        const char* name;
        uint32_t fileRateHz, frames, rateHz;
        int control;  // 1 once, 2 looping
    } cases[] = {
        {"an 8-frame loop at 44.1 kHz", 44100, 8, 44100, 2},
        {"an 8-frame loop at 88.2 kHz", 44100, 8, 88200, 2},
        {"an 8-frame loop at 11 kHz", 44100, 8, 11025, 2},
        {"a 44.1 kHz one-shot", 44100, 4410, 44100, 1},
        {"a one-shot at 200 kHz", 22050, 3000, 200000, 1},
        {"a one-shot at 5.5 kHz", 22050, 900, 5512, 1},
        {"a 3-frame loop at 66 kHz", 22050, 3, 66150, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string samples = wav::Tone16(c.fileRateHz, c.frames, c.fileRateHz / 8.0 + 7, 0.25);
        folder.Write("tone.wav", wav::PcmWave(1, c.fileRateHz, 16, samples));
        std::vector<int16_t> renders[2];
        const BYTE patterns[2] = {0x7F, 0x80};  // near full scale, positive and negative
        for (int g = 0; g < 2; ++g) {
            PlantVoiceGuard(4096, patterns[g]);
            Start(ToneIni);
            SetVar("tone", 12);
            Step();
            SetVar("tone_rate", c.rateHz);
            SetVar("tone", c.control);
            Step(8);
            renders[g] = RenderedSamples();
            module.Stop();
        }
        PlantVoiceGuard(0, 0);
        ASSERT_EQ(renders[0].size(), renders[1].size());
        EXPECT_TRUE(renders[0] == renders[1]) << "the guard's bytes were heard";
        int peak = 0;
        for (int16_t v : renders[0]) peak = abs(v) > peak ? abs(v) : peak;
        EXPECT_GT(peak, 0) << "nothing played";
        EXPECT_LE(peak, 0.25 * 32768 * 1.5) << "louder than the file's own peak";
    }
}
