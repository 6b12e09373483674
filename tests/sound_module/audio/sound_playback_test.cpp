// What a sound buffer plays, heard: a generated tone goes through the
// module's sound buffer on the real Wine DirectSound, and the captured output
// (2 channels, 48000 Hz, 32-bit float) holds it at the expected level and length.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <vector>

#include "audio_fixture.h"
#include "captured_sound.h"

using namespace panelhost;

namespace {

enum {
    FRAME_WAIT_MS = 10,       // one host frame's wait for its messages
    MAX_FRAMES = 1500,        // bound on every wait for the mixer: 15 s
};

// One host frame: wait briefly for the thread's messages, then pump them.
void Frame() {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, FRAME_WAIT_MS, QS_ALLINPUT);
    PumpMessages();
}

}  // namespace

class SoundPlaybackTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        capture = CapturePath();
        if (capture.empty()) GTEST_SKIP() << "no captured output: run under tools/wine_run.sh";
    }

    // Plays the sound once and returns what came out, waiting frame by frame
    // (never more than MAX_FRAMES) until the tone has been followed by a
    // quarter second of silence in the capture.
    Heard PlayAndListen(cSoundBuffer* sound) {
        int64_t offset = CaptureBytes(capture);
        if (offset < 0) offset = 0;
        offset -= offset % CAPTURE_FRAME_BYTES;
        EXPECT_EQ(1, StartSound(sound, 0));
        Heard heard;
        for (int frame = 0; frame < MAX_FRAMES; ++frame) {
            Frame();
            if (IsSoundPlaying(sound)) continue;
            heard = Listen(CaptureFrom(capture, offset));
            if (heard.start >= 0 && heard.frames - heard.end > CAPTURE_RATE_HZ / 4) return heard;
        }
        ADD_FAILURE() << "the tone did not come out whole within " << MAX_FRAMES << " frames";
        return heard;
    }

    std::string capture;
};

TEST_F(SoundPlaybackTest, AToneComesOutAtItsLevelAndLength) {
    const double seconds = 0.5;
    const double amplitude = 0.5;  // of full scale
    cSoundBuffer* sound = LoadSound(WriteTone("tone.wav", seconds, 22050, amplitude).c_str(), 0);
    ASSERT_NE(nullptr, sound);
    ASSERT_EQ(0u, Boxes());

    const double full = amplitude / sqrt(2.0);  // a sine's RMS
    struct Case {
        const char* name;
        int32_t volume;
        int32_t pan;
        uint32_t rateHz;
        double seconds;
        double left;
        double right;
    } cases[] = {
        {"as written", 0, 0, 0, seconds, full, full},
        {"6 dB down", -602, 0, 0, seconds, full / 2, full / 2},
        {"panned hard left", 0, -10000, 0, seconds, full, 0.0},
        {"played at twice its rate", 0, 0, 44100, seconds / 2, full, full},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, SetSoundVolume(sound, c.volume)) << c.name;
        ASSERT_EQ(0, SetSoundPan(sound, c.pan)) << c.name;
        ASSERT_EQ(0, SetSoundFrequency(sound, c.rateHz)) << c.name;
        StopSound(sound);  // from the start

        Heard heard = PlayAndListen(sound);
        ASSERT_GE(heard.start, 0) << c.name << ": nothing was heard";
        long expected = lround(c.seconds * CAPTURE_RATE_HZ);
        EXPECT_NEAR(expected, heard.end - heard.start + 1, expected / 100) << c.name << ": length in frames";
        EXPECT_NEAR(c.left, heard.rms[0], 0.03 * full) << c.name << ": left level";
        EXPECT_NEAR(c.right, heard.rms[1], 0.03 * full) << c.name << ": right level";
    }
}

TEST_F(SoundPlaybackTest, TheHostsOwnDirectSoundStillPlaysWhenNothingFails) {
    UseFake();
    cSoundBuffer* sound = LoadSound(WriteTone("tone.wav", 0.25, 22050, 0.5).c_str(), 0);
    ASSERT_NE(nullptr, sound);
    ASSERT_TRUE(IsFakeBuffer(sound->buffer));
    Heard heard = PlayAndListen(sound);
    ASSERT_GE(heard.start, 0) << "nothing was heard";
    EXPECT_NEAR(12000, heard.end - heard.start + 1, 120);
    EXPECT_NEAR(0.5 / sqrt(2.0), heard.rms[0], 0.01);
}
