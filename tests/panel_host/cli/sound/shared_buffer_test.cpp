// Sounds that name one file are one buffer in the module: each one's
// timeline is the buffer's, and says which other sounds share it and where
// the buffer played for one of them, not as itself (the module last started
// it for the other's command: a command that finds it already playing starts
// nothing). Known by construction: a 1 s
// tone named by two sounds (in two letter cases), commanded at known times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../scenario_fixture.h"
#include "wav_builder.h"

using namespace panelhost;

namespace {

class SharedBufferTest : public ScenarioFixture {
protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        folder.Write("tone.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 22050, 1000, 0.5)));
        folder.Write("beep.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 4410, 2000, 0.5)));
        folder.Write("sound.ini", "[Config]\nMaxSounds=3\n[Sounds]\nSound00=tone.wav\nSound01=TONE.WAV\nSound02=beep.wav\n"
                                  "[LVars]\nLvar00=engine\nLvar01=twin\nLvar02=beep\n");
    }
};

struct SharedCase {
    const char* what;
    const char* steps;              // 100 frames a second
    std::vector<TimeSpan> others[3];  // each sound's othersPlay
};

const SharedCase SHARED_CASES[] = {
    {"the first loops, the second never commanded",
     "at 0.05s set engine 2\nat 0.3s set engine 0\nset beep 1\nat 0.5s\n",
     {{}, {{0.05, 0.3}}, {}}},
    {"the second plays once, to the tone's end 1 s later",
     "at 0.05s set twin 1\nat 1.2s\n",
     {{{0.05, 1.05}}, {}, {}}},
    {"the second joins the first's loop, which it finds playing, then both stop",
     "at 0.05s set engine 2\nat 0.2s set twin 2\nat 0.4s set twin 0\nset engine 0\nat 0.6s\n",
     {{}, {{0.05, 0.4}}, {}}},
    {"the first joins the second's loop, which it finds playing, then both stop",
     "at 0.05s set twin 2\nat 0.1s set engine 2\nat 0.2s set engine 0\nset twin 0\nat 0.4s\n",
     {{{0.05, 0.2}}, {}, {}}},
};

TEST_F(SharedBufferTest, EachSaysWhichShareItsBufferAndWhereItPlayedForAnother) {
    for (const SharedCase& c : SHARED_CASES) {
        SCOPED_TRACE(c.what);
        RunResult result = Fly(std::string("rate 100\nclock host\n") + c.steps);
        ASSERT_EQ(1u, result.replays.size()) << result.error;
        const std::vector<SoundTimeline>& sounds = result.replays[0].sounds;
        ASSERT_EQ(3u, sounds.size());
        EXPECT_EQ(std::vector<std::string>{"Sound01"}, sounds[0].sharedWith);
        EXPECT_EQ(std::vector<std::string>{"Sound00"}, sounds[1].sharedWith);
        EXPECT_TRUE(sounds[2].sharedWith.empty()) << "a file of its own";
        for (size_t s = 0; s < 3; ++s) {
            SCOPED_TRACE(sounds[s].sound.key);
            ASSERT_EQ(c.others[s].size(), sounds[s].othersPlay.size());
            for (size_t i = 0; i < c.others[s].size(); ++i) {
                EXPECT_NEAR(c.others[s][i].from, sounds[s].othersPlay[i].from, 1e-3);
                EXPECT_NEAR(c.others[s][i].to, sounds[s].othersPlay[i].to, 1e-3);  // a one-shot ends on a sample
            }
        }
    }
}

}  // namespace
