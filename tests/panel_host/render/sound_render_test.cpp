// What panelhost's render makes of the module's sound: the real module plays
// through the rendered DirectSound, frame by frame on the host's clock, and
// the test listens to the render. Every format DirectSound plays comes out at
// its level; what it refuses fails the load as in the simulator; a one-shot
// ends, and its variable returns to 0, on the render's clock; volume, pan and
// rate follow DirectSound's laws (and match what Wine's own mixer makes of
// the same calls: one-shots, and a resampled loop whose rate changes in
// play); voices sum and clip; a lost buffer is silent until it is restored
// and refilled; a released one falls silent.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "render/sound_render.h"
#include "rendered_sound_fixture.h"
#include "spectrum.h"

using namespace panelhost;

namespace {

const double ToneHz = 1000;
const double SineRms = 1.0 / sqrt(2.0);

// [SECTION] WAV files of any format DirectSound plays

enum class Encoding { Unsigned8, Signed, Float };

struct FormatCase {
    const char* name;
    Encoding encoding;
    uint16_t bits;
    uint16_t channels;
    bool extensible;
    uint32_t mask;       // the extensible format's speakers
    double left, right;  // the render's level on each side, for a tone of amplitude 1 on channel 0
};

// Channel c carries the tone at half the level of channel c - 1.
double ChannelLevel(int c) { return pow(0.5, c); }

std::string Sample(double x, Encoding encoding, int bits) {
    if (encoding == Encoding::Float) {
        float value = static_cast<float>(x);
        std::string bytes(4, '\0');
        memcpy(&bytes[0], &value, 4);
        return bytes;
    }
    if (encoding == Encoding::Unsigned8) return std::string(1, static_cast<char>(lround(x * 127.0) + 128));
    int64_t full = (int64_t(1) << (bits - 1)) - 1;
    int64_t value = llround(x * full);
    std::string bytes;
    for (int i = 0; i < bits / 8; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string ToneFile(const FormatCase& f, uint32_t rateHz, double seconds, double amplitude) {
    std::string data;
    uint32_t frames = static_cast<uint32_t>(seconds * rateHz);
    for (uint32_t i = 0; i < frames; ++i) {
        double v = amplitude * sin(2.0 * 3.14159265358979323846 * ToneHz * i / rateHz);
        for (int c = 0; c < f.channels; ++c) data += Sample(v * ChannelLevel(c), f.encoding, f.bits);
    }
    uint16_t tag = f.extensible ? 0xFFFE : f.encoding == Encoding::Float ? 3 : 1;
    std::string tail;
    if (f.extensible) {
        // The extension: valid bits, the speakers, and the subtype's GUID (PCM 1 or float 3).
        tail = wav::Le16(22) + wav::Le16(f.bits) + wav::Le32(f.mask) +
               wav::Le32(f.encoding == Encoding::Float ? 3 : 1) + wav::Le16(0) + wav::Le16(0x10) +
               std::string("\x80\x00\x00\xAA\x00\x38\x9B\x71", 8);
    } else if (tag != 1) {
        tail = wav::Le16(0);
    }
    return wav::Riff("WAVE", wav::Chunk("fmt ", wav::Fmt(tag, f.channels, rateHz, f.bits, tail)) +
                                 wav::Chunk("data", data));
}

}  // namespace

TEST_F(RenderedSoundTest, EveryFormatDirectSoundPlaysIsRenderedAtItsLevel) {
    const double c = 0.70710678;  // a centre speaker's share of each side
    const FormatCase cases[] = {
        {"8-bit unsigned mono", Encoding::Unsigned8, 8, 1, false, 0, 1, 1},
        {"16-bit mono", Encoding::Signed, 16, 1, false, 0, 1, 1},
        {"16-bit stereo", Encoding::Signed, 16, 2, false, 0, 1, 0.5},
        {"24-bit mono", Encoding::Signed, 24, 1, false, 0, 1, 1},
        {"32-bit stereo", Encoding::Signed, 32, 2, false, 0, 1, 0.5},
        {"float mono", Encoding::Float, 32, 1, false, 0, 1, 1},
        {"float stereo", Encoding::Float, 32, 2, false, 0, 1, 0.5},
        {"extensible 24-bit stereo", Encoding::Signed, 24, 2, true, 0x3, 1, 0.5},
        {"extensible float stereo", Encoding::Float, 32, 2, true, 0x3, 1, 0.5},
        // front left, front right, back left, back right: each side takes its two
        {"extensible quad", Encoding::Signed, 16, 4, true, 0x33, 1 + 0.25, 0.5 + 0.125},
        // front left, front right, centre on both sides, the low frequencies on neither
        {"extensible 3.1", Encoding::Signed, 16, 4, true, 0xF, 1 + 0.25 * c, 0.5 + 0.25 * c},
    };
    for (const FormatCase& f : cases) {
        SCOPED_TRACE(f.name);
        folder.Write("tone.wav", ToneFile(f, 22050, 0.5, 0.4));
        Start("[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav\n");
        SetVar(ControlOf(0), 2);
        Step(10);
        Heard heard = ListenToRender();
        ASSERT_GE(heard.start, 0) << "nothing was rendered";
        EXPECT_NEAR(0.4 * SineRms * f.left, heard.rms[0], 0.004);
        EXPECT_NEAR(0.4 * SineRms * f.right, heard.rms[1], 0.004);
        EXPECT_NEAR(ToneHz, heard.hz, 5);
        module.Stop();
    }
}

// A file the simulator's DirectSound cannot play fails its load in a
// scenario as it would there: the module's box, the error flag, no voice.
TEST_F(RenderedSoundTest, WhatDirectSoundRefusesFailsTheLoadAsInTheSimulator) {
    FormatCase float64 = {"", Encoding::Float, 64, 1, false, 0, 0, 0};
    FormatCase pcm40 = {"", Encoding::Signed, 40, 1, false, 0, 0, 0};
    std::string adpcm = wav::Riff("WAVE", wav::Chunk("fmt ", wav::FmtOf({2, 1, 22050, 11100, 512, 4}) + "") +
                                              wav::Chunk("data", std::string(4096, '\x11')));
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"64-bit float", ToneFile(float64, 22050, 0.2, 0.5)},
        {"40-bit PCM", ToneFile(pcm40, 22050, 0.2, 0.5)},
        {"ADPCM", adpcm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("refused.wav", c.file);
        StartRunning("[Config]\nMaxSounds=1\nErrorFlag=-7\n[Sounds]\nSound00=refused.wav\n");
        ClearMessageBoxes();
        SetVar(ControlOf(0), 2);
        module.Frame();
        EXPECT_EQ(-7, GetVar(ControlOf(0)));
        ASSERT_FALSE(Warnings().empty());
        EXPECT_NE(std::string::npos, Warnings().back().find("LSF - Load Sound File Failed")) << Warnings().back();
        EXPECT_EQ(0u, CountOf(DsCalls(), DsCall::Play));
        module.Stop();
    }
}

// A one-shot of 0.3 s started in frame 2 sounds from frame 2's time for
// exactly 0.3 s; the render passes its end during frame 7's span, so the
// module finds it stopped at frame 8 and writes 0 then, on any machine.
TEST_F(RenderedSoundTest, AOneShotEndsAndItsVariableReturnsToZeroOnTheRendersClock) {
    WriteTone("shot.wav", 0.3, 22050, 0.5);
    Start("[Config]\nMaxSounds=1\n[Sounds]\nSound00=shot.wav\n");
    Step(2);
    SetVar(ControlOf(0), 1);
    std::vector<double> control;
    for (int frame = 2; frame < 12; ++frame) {
        Step();
        control.push_back(GetVar(ControlOf(0)));
    }
    EXPECT_EQ((std::vector<double>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0}), control);
    Heard heard = ListenToRender();
    int rate = static_cast<int>(CurrentRenderFormat().rateHz);
    EXPECT_NEAR(llround(2 * FrameSeconds * rate), heard.start, 2) << "from frame 2's time";
    EXPECT_NEAR(0.3 * rate, heard.end - heard.start + 1, 3) << "the whole tone, once";

    // Played again it starts from its start: the render's end of a one-shot rewinds it.
    double again = Now();
    SetVar(ControlOf(0), 1);
    Step(8);
    Heard second = ListenToRender(again);
    EXPECT_NEAR(0.3 * rate, second.end - second.start + 1, 3);
}

// Volume in hundredths of a decibel, pan attenuating the far side by
// |pan| / 100 dB, the two adding, and the rate resampling the tone: half the
// rate is an octave lower and twice as long.
TEST_F(RenderedSoundTest, VolumePanAndRateFollowDirectSoundsLaws) {
    const struct {
        int volume, pan, rateHz;
        double left, right;  // amplitude
        double hz;
    } cases[] = {
        {0, 0, 0, 1, 1, ToneHz},
        {-2000, 0, 0, 0.1, 0.1, ToneHz},
        {0, 2000, 0, 0.1, 1, ToneHz},
        {0, -600, 0, 1, 0.5012, ToneHz},
        {-1000, 1000, 0, 0.1, 0.3162, ToneHz},
        {0, 10000, 0, 0, 1, ToneHz},
        {0, 0, 11025, 1, 1, ToneHz / 2},
        {0, 0, 44100, 1, 1, ToneHz * 2},
    };
    WriteTone("tone.wav", 1.0, 22050, 0.5);
    Start("[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav\n[LVars]\nLvar00=engine\n"
          "[Volume_Variables]\nLvar00=engine_volume\n[Pan_Variables]\nLvar00=engine_pan\n"
          "[Frequency_Variables]\nLvar00=engine_rate\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.volume) + " " + std::to_string(c.pan) + " " + std::to_string(c.rateHz));
        SetVar("engine_volume", c.volume);
        SetVar("engine_pan", c.pan);
        SetVar("engine_rate", c.rateHz);
        SetVar("engine", 2);
        Step(2);
        double from = Now();
        Step(8);
        Heard heard = ListenToRender(from);
        EXPECT_NEAR(0.5 * SineRms * c.left, heard.rms[0], 0.003);
        EXPECT_NEAR(0.5 * SineRms * c.right, heard.rms[1], 0.003);
        EXPECT_NEAR(c.hz, heard.hz, c.hz * 0.01);
        SetVar("engine", 0);
        Step(2);
    }
}

// Half the rate makes a one-shot twice as long.
TEST_F(RenderedSoundTest, HalfTheRateDoublesAOneShotsLength) {
    WriteTone("shot.wav", 0.2, 22050, 0.5);
    Start("[Config]\nMaxSounds=1\n[Sounds]\nSound00=shot.wav\n[LVars]\nLvar00=shot\n"
          "[Frequency_Variables]\nLvar00=shot_rate\n");
    SetVar("shot", 12);  // loaded first: the load writes the file's own rate into the rate variable
    Step();
    SetVar("shot_rate", 11025);
    SetVar("shot", 1);
    Step(12);
    Heard heard = ListenToRender();
    EXPECT_NEAR(0.4 * CurrentRenderFormat().rateHz, heard.end - heard.start + 1, 3);
    EXPECT_NEAR(ToneHz / 2, heard.hz, 5);
}

// Every playing voice is summed into the output, which clips at full scale
// instead of wrapping around.
TEST_F(RenderedSoundTest, VoicesAreSummedAndClippedAtFullScale) {
    WriteTone("a.wav", 1.0, 22050, 0.3);
    std::string loud;
    for (int i = 0; i < 22050; ++i) loud += wav::Le16(30000);  // a constant near full scale
    folder.Write("b.wav", wav::PcmWave(1, 22050, 16, loud));
    folder.Write("c.wav", wav::PcmWave(1, 22050, 16, loud + wav::Le16(30000)));
    Start("[Config]\nMaxSounds=3\n[Sounds]\nSound00=a.wav\nSound01=b.wav\nSound02=c.wav\n");
    SetVar(ControlOf(0), 2);
    Step(4);
    Heard quiet = ListenToRender();
    EXPECT_NEAR(0.3 * SineRms, quiet.rms[0], 0.003) << "one voice alone";
    double from = Now();
    SetVar(ControlOf(1), 2);
    SetVar(ControlOf(2), 2);
    Step(4);
    std::vector<float> both = RenderedFrom(from + FrameSeconds);
    ASSERT_FALSE(both.empty());
    int clipped = 0;
    for (float v : both) {
        EXPECT_GE(v, 0.0f) << "a sum past full scale wrapped around";
        clipped += v >= 32767 / 32768.0f ? 1 : 0;
    }
    EXPECT_EQ(static_cast<int>(both.size()), clipped) << "1.83 + a tone of 0.3 stays at full scale";
}

// A lost buffer plays nothing: the module finds its loop stopped at the
// next frame, which is silent, and starts it again at the one after, which
// restores and refills it from the file. A restore alone gives back a buffer
// whose samples are gone: it plays silence.
TEST_F(RenderedSoundTest, ALostBufferIsSilentUntilRestoredAndRefilled) {
    WriteTone("tone.wav", 0.5, 22050, 0.5);
    Start("[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav\n");
    SetVar(ControlOf(0), 2);
    Step(3);
    ASSERT_GT(ListenToRender().rms[0], 0.3);
    IDirectSoundBuffer* buffer = FakeBufferByNumber(DsCallsOf(DsCall::Play).back().object);
    ASSERT_NE(nullptr, buffer);

    ASSERT_TRUE(MarkBufferLost(buffer));
    double lost = Now();
    Step();
    EXPECT_LT(ListenToRender(lost).start, 0) << "a lost buffer sounded";
    double restarted = Now();
    Step(4);
    Heard back = ListenToRender(restarted);
    EXPECT_NEAR(0, back.start, 2) << "the loop goes on as soon as the module has restored it";
    EXPECT_NEAR(0.5 * SineRms, back.rms[0], 0.003) << "refilled from the file";
    EXPECT_EQ(2, GetVar(ControlOf(0)));

    SetVar(ControlOf(0), 0);
    Step();
    ASSERT_TRUE(MarkBufferLost(buffer));
    DWORD status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(static_cast<DWORD>(DSBSTATUS_BUFFERLOST), status);
    EXPECT_EQ(DSERR_BUFFERLOST, buffer->Play(0, 0, DSBPLAY_LOOPING));
    ASSERT_EQ(DS_OK, buffer->Restore());
    ASSERT_EQ(DS_OK, buffer->Play(0, 0, DSBPLAY_LOOPING));
    double restored = Now();
    Step(3);
    EXPECT_LT(ListenToRender(restored).start, 0) << "a restored buffer played what it held before its loss";
}

// The module's stop releases its buffers: the render falls silent with it.
TEST_F(RenderedSoundTest, AReleasedBufferFallsSilent) {
    WriteTone("tone.wav", 0.5, 22050, 0.5);
    Start("[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav\n");
    SetVar(ControlOf(0), 2);
    Step(3);
    module.Stop();
    EXPECT_EQ(0, LiveFakeBuffers());
    double stopped = Now();
    frames_ += 3;
    RenderTo(Now());
    EXPECT_LT(ListenToRender(stopped).start, 0);
}

// The same calls heard both ways: the module on Wine's real DirectSound,
// every buffer followed in the render too. For each shape of a one-shot the
// tone recorded from Wine's mixer and the render's agree in length, pitch
// and level on each side: the render's laws are DirectSound's.
class FollowedSoundTest : public RunningSoundTest {
protected:
    void SetUp() override {
        RunningSoundTest::SetUp();
        if (CapturePath().empty()) GTEST_SKIP() << "no captured output: run under tools/wine_run.sh";
        ASSERT_TRUE(UseFakeDirectSound(module.Handle(), DsPlayback::Device));
        FollowInRender(true);
        ResetRender();
    }
    void TearDown() override {
        RunningSoundTest::TearDown();
        FollowInRender(false);
    }
};

TEST_F(FollowedSoundTest, WinesMixerAndTheRenderMakeTheSameToneOfTheSameCalls) {
    WriteTone("tone.wav", 0.3, 22050, 0.5);
    StartRunning("[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav\n[LVars]\nLvar00=tone\n"
                 "[Volume_Variables]\nLvar00=tone_volume\n[Pan_Variables]\nLvar00=tone_pan\n"
                 "[Frequency_Variables]\nLvar00=tone_rate\n");
    SetVar("tone", 12);
    module.Frame();
    const struct {
        int volume, pan, rateHz;
    } cases[] = {{0, 0, 0}, {-1200, 0, 0}, {0, 1500, 0}, {-600, -3000, 0}, {0, 0, 11025}, {-300, 800, 33075}};
    double now = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.volume) + " " + std::to_string(c.pan) + " " + std::to_string(c.rateHz));
        SetVar("tone_volume", c.volume);
        SetVar("tone_pan", c.pan);
        SetVar("tone_rate", c.rateHz);
        SetVar("tone", 0);
        module.Frame();
        int64_t mark = 0;
        ASSERT_TRUE(CaptureMark(&mark));
        now += FrameSeconds;
        RenderTo(now);
        double from = now;
        SetVar("tone", 1);
        // Frames until Wine's mixer has played the whole tone, the render
        // moving 55 ms a frame; Wine's mixer is not paced, so the render is
        // then moved on until it has played its tone whole too.
        Heard real;
        for (int frame = 0; frame < MAX_WAIT_FRAMES; ++frame) {
            WaitingFrame();
            RenderTo(now += FrameSeconds);
            real = Listen(CaptureFrom(CapturePath(), mark));
            if (real.start >= 0 && real.frames - real.end > CAPTURE_RATE_HZ / 4) break;
        }
        RenderTo(now += 1.0);
        const std::vector<int16_t>& all = RenderedSamples();
        const int rateHz = static_cast<int>(CurrentRenderFormat().rateHz);
        std::vector<int16_t> part(all.begin() + 2 * llround(from * rateHz), all.end());
        Heard rendered = Listen(AsFloats(part), rateHz);
        ASSERT_GE(real.start, 0);
        ASSERT_GE(rendered.start, 0);
        double realSeconds = (real.end - real.start + 1) / double(CAPTURE_RATE_HZ);
        double renderedSeconds = (rendered.end - rendered.start + 1) / static_cast<double>(rateHz);
        EXPECT_NEAR(realSeconds, renderedSeconds, 0.02 * realSeconds) << "length";
        EXPECT_NEAR(real.hz, rendered.hz, 0.01 * real.hz) << "pitch";
        EXPECT_NEAR(real.rms[0], rendered.rms[0], 0.02 * 0.5 * SineRms) << "left level";
        EXPECT_NEAR(real.rms[1], rendered.rms[1], 0.02 * 0.5 * SineRms) << "right level";
    }
}

namespace {

// Each 10 ms window's RMS, per channel, of interleaved stereo samples.
std::vector<double> Envelope(const std::vector<float>& samples, int channel, double rateHz) {
    const size_t window = static_cast<size_t>(rateHz / 100);
    std::vector<double> levels;
    for (size_t from = 0; (from + window) * 2 <= samples.size(); from += window) {
        double sum = 0;
        for (size_t i = from; i < from + window; ++i) sum += samples[2 * i + channel] * samples[2 * i + channel];
        levels.push_back(sqrt(sum / window));
    }
    return levels;
}

double Rms(const std::vector<float>& samples, int channel, size_t from, size_t frames) {
    double sum = 0;
    for (size_t i = from; i < from + frames && 2 * i + 1 < samples.size(); ++i) {
        sum += samples[2 * i + channel] * samples[2 * i + channel];
    }
    return sqrt(sum / static_cast<double>(frames));
}

// Pearson's correlation of a[i] and b[i + lag] over `count` windows from `first`.
double Correlation(const std::vector<double>& a, const std::vector<double>& b, long first, long count, long lag) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    long n = 0;
    for (long i = first; i < first + count; ++i) {
        if (i < 0 || i + lag < 0 || i >= static_cast<long>(a.size()) || i + lag >= static_cast<long>(b.size())) continue;
        double x = a[i], y = b[i + lag];
        sa += x, sb += y, saa += x * x, sbb += y * y, sab += x * y;
        ++n;
    }
    if (n < 2) return 0;
    double cov = sab - sa * sb / n;
    double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? cov / sqrt(va * vb) : 0;
}

}  // namespace

// A 44.1 kHz loop with content up to 13 kHz and an envelope of its own,
// played above the output's rate (every wrap a step of more than a frame),
// its rate changed in play, up past where its top is removed and down
// again, its pan moved: Wine's mixer and the render, the render's clock
// following what Wine's mixer has played, give the same envelope on each
// side (correlation at least 0.95 once aligned) and the same pitch in each stretch.
TEST_F(FollowedSoundTest, WinesMixerAndTheRenderAgreeOnAResampledLoopWhoseRateChangesInPlay) {
    const uint32_t fileRate = 44100;
    const uint32_t frames = 13230;  // 0.3 s: a wrap every 0.2 s at 66150 Hz
    std::string samples;
    for (uint32_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / fileRate;
        double envelope = 0.15 + 0.35 * (0.5 + 0.5 * sin(2 * 3.14159265358979323846 * 5 * t));
        double v = envelope * (0.6 * sin(2 * 3.14159265358979323846 * 3000 * t) +
                               0.4 * sin(2 * 3.14159265358979323846 * 12000 * t));
        samples += wav::Le16(static_cast<uint16_t>(static_cast<int16_t>(lround(v * 32767))));
    }
    folder.Write("loop.wav", wav::PcmWave(1, fileRate, 16, samples));
    StartRunning("[Config]\nMaxSounds=1\n[Sounds]\nSound00=loop.wav\n[LVars]\nLvar00=loop\n"
                 "[Pan_Variables]\nLvar00=loop_pan\n[Frequency_Variables]\nLvar00=loop_rate\n");
    SetVar("loop", 12);
    module.Frame();
    const struct {
        uint32_t rateHz;
        int pan;
        double seconds;  // of Wine's output
    } stretches[] = {{66150, 0, 1.0}, {100000, -2000, 1.0}, {33075, 1500, 1.0}, {52000, 0, 1.0}};
    SetVar("loop_rate", stretches[0].rateHz);
    module.Frame();
    int64_t mark = 0;
    ASSERT_TRUE(CaptureMark(&mark));
    const double outHz = CAPTURE_RATE_HZ;
    const double renderFrom = RenderedSeconds();
    // A frame whose calls reach the render where Wine's output stands: the
    // render is first moved to it. Returns the seconds of Wine's output.
    auto FollowingFrame = [&]() {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, FRAME_WAIT_MS, QS_ALLINPUT);
        double now = (CaptureBytes(CapturePath()) - mark) / static_cast<double>(CAPTURE_FRAME_BYTES) / outHz;
        RenderTo(renderFrom + now);
        module.Frame();
        return now;
    };
    SetVar("loop", 2);
    std::vector<double> changedAt;  // seconds of Wine's output since the mark
    double played = 0;
    for (const auto& stretch : stretches) {
        SetVar("loop_rate", stretch.rateHz);
        SetVar("loop_pan", stretch.pan);
        changedAt.push_back(played);
        double until = played + stretch.seconds;
        for (int frame = 0; frame < MAX_WAIT_FRAMES && played < until; ++frame) played = FollowingFrame();
    }
    changedAt.push_back(played);
    // Played on past the last stretch, so that Wine's output, later than the
    // render's, holds the whole of it too.
    for (int frame = 0; frame < MAX_WAIT_FRAMES && played < changedAt.back() + 0.6; ++frame) played = FollowingFrame();
    SetVar("loop", 0);
    module.Frame();
    std::vector<float> real = CaptureFrom(CapturePath(), mark);
    std::vector<float> rendered = AsFloats(std::vector<int16_t>(
        RenderedSamples().begin() + 2 * llround(renderFrom * outHz), RenderedSamples().end()));
    ASSERT_GT(rendered.size(), outHz * 2);

    std::vector<double> envelopes[2][2];  // Wine's, the render's; left, right
    for (int c = 0; c < 2; ++c) {
        envelopes[0][c] = Envelope(real, c, outHz);
        envelopes[1][c] = Envelope(rendered, c, outHz);
    }
    // Wine's mixer works ahead of what reached the capture file: a call
    // takes effect there that much later than in the render, which follows
    // the file. The loop's onset out of silence gives that lag.
    // Wine's mixer works ahead of what has reached the capture file, which
    // the render follows: a call takes effect there later than in the
    // render, by as much as the machine lets it (up to half a second on a
    // busy one). Each stretch is aligned on its own.
    double best = -4;
    // Each stretch from 0.3 s after its change to 0.2 s before the next: on a
    // busy machine Wine's mixer takes a change a few tenths of a second late.
    for (size_t s = 0; s < sizeof(stretches) / sizeof(stretches[0]); ++s) {
        SCOPED_TRACE("the stretch at " + std::to_string(stretches[s].rateHz) + " Hz");
        long first = static_cast<long>(changedAt[s] * 100) + 30;
        long count = static_cast<long>(changedAt[s + 1] * 100) - first - 20;
        long lag = 0;
        best = -4;
        for (long l = 0; l <= 50; ++l) {
            double r = Correlation(envelopes[1][0], envelopes[0][0], first, count, l) +
                       Correlation(envelopes[1][1], envelopes[0][1], first, count, l);
            if (r > best) best = r, lag = l;
        }
        for (int c = 0; c < 2; ++c) {
            double r = Correlation(envelopes[1][c], envelopes[0][c], first, count, lag);
            EXPECT_GE(r, 0.95) << (c == 0 ? "left" : "right") << ", aligned by " << lag * 10 << " ms";
            size_t from = static_cast<size_t>(first) * 480;
            size_t frames = static_cast<size_t>(count) * 480;
            double levels[2] = {Rms(rendered, c, from, frames), Rms(real, c, from + lag * 480, frames)};
            EXPECT_NEAR(20 * log10(levels[1]), 20 * log10(levels[0]), 0.5) << (c == 0 ? "left" : "right") << " level";
        }
        // The pitch: the strongest component, 3 kHz times the rate's ratio.
        size_t middle = static_cast<size_t>((changedAt[s] + changedAt[s + 1]) / 2 * outHz) - 4096;
        Spectrum heard[2] = {MeasureSpectrum(rendered, 0, middle, 8192, outHz),
                             MeasureSpectrum(real, 0, middle + lag * 480, 8192, outHz)};
        EXPECT_NEAR(3000.0 * stretches[s].rateHz / fileRate, heard[0].peakHz, 6) << "the render's pitch";
        EXPECT_NEAR(heard[1].peakHz, heard[0].peakHz, 6) << "Wine's pitch against the render's";
    }
}
