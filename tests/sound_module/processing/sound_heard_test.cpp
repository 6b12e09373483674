// What a panel's commands make heard: the real module on Wine's DirectSound,
// its output captured to a file (2 channels, 48000 Hz, 32-bit float) and
// listened to. The files are 1000 Hz tones at half of full scale.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "running_sound_fixture.h"

using namespace panelhost;

namespace {

const double Amplitude = 0.5;
const double Full = Amplitude / sqrt(2.0);  // a sine's RMS
const double ToneHz = 1000;
const uint32_t FileRateHz = 22050;

// Wine's mixer works ahead of the buffers it plays by a few periods; a tone
// that starts later than this after the frame that started it did not start
// in that frame.
const long MixerLeadFrames = CAPTURE_RATE_HZ;  // 1 s of output

}  // namespace

class SoundHeardTest : public RunningSoundTest {
protected:
    void SetUp() override {
        RunningSoundTest::SetUp();
        if (CapturePath().empty()) GTEST_SKIP() << "no captured output: run under tools/wine_run.sh";
    }

    // The module running `sounds` (an INI's [Sounds] and after) on Wine's own
    // DirectSound.
    void Start(const std::string& sounds, int count) {
        StartRunning("[Config]\nMaxSounds=" + std::to_string(count) + "\n" + sounds);
        ASSERT_TRUE(Warnings().empty()) << Warnings()[0];
    }

    int64_t Mark() {
        int64_t mark = 0;
        EXPECT_TRUE(CaptureMark(&mark));
        return mark;
    }

    // Runs waiting frames while the captured output since `mark` holds less
    // than `seconds` of tone; false when that never came.
    bool WaitForTone(int64_t mark, double seconds) {
        for (int frame = 0; frame < MAX_WAIT_FRAMES; ++frame) {
            WaitingFrame();
            Heard heard = Listen(CaptureFrom(CapturePath(), mark));
            if (heard.start >= 0 && heard.end - heard.start >= seconds * CAPTURE_RATE_HZ) return true;
        }
        return false;
    }
};

// Nothing plays before the panel writes 1; the tone comes out right behind
// the frame that read the 1, whole and at its level, and the variable is back
// at 0 by the time it has come out.
TEST_F(SoundHeardTest, AOneStartsTheToneInItsFrameAndItComesOutWhole) {
    const double seconds = 0.3;
    WriteTone("tone.wav", seconds, FileRateHz, Amplitude, ToneHz);
    Start("[Sounds]\nSound00=tone.wav\n", 1);
    SetVar(ControlOf(0), 12);
    Frame();

    int64_t mark = Mark();
    for (int frame = 0; frame < 10; ++frame) WaitingFrame();
    EXPECT_LT(Listen(CaptureFrom(CapturePath(), mark)).start, 0) << "a tone before any 1";

    mark = Mark();
    SetVar(ControlOf(0), 1);
    Frame();
    ClearVarWrites();
    Heard heard = ListenSince(mark);
    ASSERT_GE(heard.start, 0) << "nothing was heard";
    EXPECT_LT(heard.start, MixerLeadFrames) << "the tone started frames after the 1";
    long expected = lround(seconds * CAPTURE_RATE_HZ);
    EXPECT_NEAR(expected, heard.end - heard.start + 1, expected / 100);
    EXPECT_NEAR(Full, heard.rms[0], 0.03 * Full);
    EXPECT_NEAR(Full, heard.rms[1], 0.03 * Full);
    EXPECT_NEAR(ToneHz, heard.hz, ToneHz / 50);
    EXPECT_EQ(std::vector<double>{0}, VarWrites(ControlOf(0)));
}

// The rate, volume and pan variables change what is heard: the rate shifts
// the tone's pitch (and its length), the volume its level, the pan its side.
TEST_F(SoundHeardTest, TheContinuousVariablesChangeTheSound) {
    const double seconds = 0.3;
    WriteTone("tone.wav", seconds, FileRateHz, Amplitude, ToneHz);
    Start("[Sounds]\nSound00=tone.wav\n"
          "[Volume_Variables]\nLvar00=tone_volume\n"
          "[Pan_Variables]\nLvar00=tone_pan\n"
          "[Frequency_Variables]\nLvar00=tone_rate\n",
          1);
    SetVar(ControlOf(0), 12);  // loaded first: the load publishes the file's rate
    Frame();
    struct Case {
        const char* name;
        double rateHz;
        double volume;
        double pan;
        double hz;
        double seconds;
        double left;
        double right;
    } cases[] = {
        {"as written", 22050, 0, 0, ToneHz, seconds, Full, Full},
        {"twice the rate", 44100, 0, 0, 2 * ToneHz, seconds / 2, Full, Full},
        {"half the rate", 11025, 0, 0, ToneHz / 2, seconds * 2, Full, Full},
        {"the file's own rate", 0, 0, 0, ToneHz, seconds, Full, Full},
        {"6 dB down", 0, -602, 0, ToneHz, seconds, Full / 2, Full / 2},
        {"hard left", 0, 0, -10000, ToneHz, seconds, Full, 0},
        {"hard right, 6 dB down, faster", 33075, -602, 10000, 1.5 * ToneHz, seconds / 1.5, 0, Full / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetVar("tone_rate", c.rateHz);
        SetVar("tone_volume", c.volume);
        SetVar("tone_pan", c.pan);
        SetVar(ControlOf(0), 0);
        Frame();

        int64_t mark = Mark();
        SetVar(ControlOf(0), 1);
        Heard heard = ListenSince(mark);
        ASSERT_GE(heard.start, 0) << "nothing was heard";
        long expected = lround(c.seconds * CAPTURE_RATE_HZ);
        EXPECT_NEAR(expected, heard.end - heard.start + 1, expected / 50) << "length in frames";
        EXPECT_NEAR(c.hz, heard.hz, c.hz / 50) << "pitch";
        EXPECT_NEAR(c.left, heard.rms[0], 0.03 * Full) << "left level";
        EXPECT_NEAR(c.right, heard.rms[1], 0.03 * Full) << "right level";
    }
}

// A loop sounds on past its file's end until a 0; the 0 rewinds, so the next
// 1 plays the file whole from its start.
TEST_F(SoundHeardTest, ALoopSoundsOnUntilZeroAndZeroRewinds) {
    WriteTone("short.wav", 0.2, FileRateHz, Amplitude, ToneHz);
    WriteTone("long.wav", 1.0, FileRateHz, Amplitude, ToneHz);
    Start("[Sounds]\nSound00=short.wav\nSound01=long.wav\n", 2);

    int64_t mark = Mark();
    SetVar(ControlOf(0), 2);
    ASSERT_TRUE(WaitForTone(mark, 0.7)) << "the loop did not sound on past its file";
    SetVar(ControlOf(0), 0);
    Heard heard = ListenSince(mark);
    EXPECT_GE(heard.end - heard.start + 1, 0.7 * CAPTURE_RATE_HZ);
    EXPECT_NEAR(Full, heard.rms[0], 0.03 * Full);

    mark = Mark();
    SetVar(ControlOf(1), 2);
    ASSERT_TRUE(WaitForTone(mark, 0.4));
    SetVar(ControlOf(1), 0);
    heard = ListenSince(mark);
    EXPECT_LT(heard.end - heard.start + 1, 0.9 * CAPTURE_RATE_HZ) << "the 0 did not stop the loop";

    mark = Mark();
    SetVar(ControlOf(1), 1);
    heard = ListenSince(mark);
    EXPECT_NEAR(CAPTURE_RATE_HZ, heard.end - heard.start + 1, CAPTURE_RATE_HZ / 50) << "not played from its start";
}

// The panel writes 1 before every tick from the start, whether the ticks come
// from the module's timer (before the gauge's first update) or from frames:
// the first tick only loads the configuration, so nothing plays (no device
// even exists) before the second, which starts the devices and the sound.
TEST_F(SoundHeardTest, TheFirstSoundComesAtTheSecondTickAtTheEarliest) {
    WriteTone("tone.wav", 0.3, FileRateHz, Amplitude, ToneHz);
    ASSERT_TRUE(UseFakeDirectSound(module.Handle()));
    simconnect::HideSimConnect(module.Handle());
    std::string ini = WriteIni("[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav\n");
    struct Case {
        const char* name;
        std::function<void()> tick;
    } cases[] = {
        {"frames", [this] { module.Frame(); }},
        // The simulation runs on between ticks: a clock that stood still would
        // count as a pause and keep the sound silent for a tick.
        {"timer ticks",
         [] {
             ASSERT_TRUE(FireTimer());
             SetSimTime(SimTime() + 0.055);
         }},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) module.Stop();  // and up again: the configuration loads anew
        first = false;
        ResetFakeDirectSound();
        StartGauge(ini.c_str());

        SetVar(ControlOf(0), 1);
        c.tick();
        EXPECT_TRUE(DsCalls().empty()) << "DirectSound was used at the first tick";
        EXPECT_EQ(0, GetVar(ControlOf(0))) << "the load did not clear the variable";

        SetVar(ControlOf(0), 1);
        c.tick();
        EXPECT_EQ(2u, CountDsCalls(DsCall::Create));
        EXPECT_EQ(1u, CountDsCalls(DsCall::Play));
        Heard heard = ListenSince(0);  // the capture file begins anew with the devices
        ASSERT_GE(heard.start, 0) << "nothing was heard";
        EXPECT_NEAR(0.3 * CAPTURE_RATE_HZ, heard.end - heard.start + 1, 0.3 * CAPTURE_RATE_HZ / 100);
    }
}
