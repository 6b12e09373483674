// Where a scenario's steps fall on the run's frames: a step written at time T
// is done at the first frame at or after T, never before (a time on a frame's
// own boundary is that frame, whatever the rounding of the frame's length);
// steps.txt, run.json and an unmet expectation give both times. Times the
// run cannot reach, and forms the docs do not list, refuse the file with its
// line.
#include <gtest/gtest.h>

#include <string.h>  // strlen

#include <algorithm>  // std::count
#include <string>

#include "file_bytes.h"
#include "gauge_host/panel_host.h"
#include "../scenario_fixture.h"
#include "wav_builder.h"

using namespace panelhost;

namespace {

struct PlacedCase {
    const char* text;  // its last step is placed
    int frame;         // where
    double written;    // at this time as written
};

// 55 ms frames unless the text sets a rate.
const PlacedCase PLACED[] = {
    {"rate 20\nat 1s print\n", 20, 1.0},            // a frame's own boundary: that frame, not the next
    {"rate 18\nat 3s print\n", 54, 3.0},            // 1/18 s frames do not add up exactly to 3 s
    {"rate 18\nat 2.5s print\n", 45, 2.5},
    {"at 1s print\n", 19, 1.0},                     // 18 frames are 0.99 s: before it
    {"at 2.5s print\n", 46, 2.5},                   // 45 frames are 2.475 s
    {"at 990ms print\n", 18, 0.99},
    {"rate 20\nat 1.0001s print\n", 21, 1.0001},    // just after a boundary: the next frame
    {"at 1s\nwait 250ms\nprint\n", 23, 1.25},       // a wait goes on from the written time
    {"at 1s\nwait 5\nprint\n", 24, 24 * 0.055},     // a wait of frames from the frame
    {"at 1s\nframes 5\nprint\n", 24, 24 * 0.055},
    {"at 30 print\n", 30, 30 * 0.055},              // a frame number is that frame's own time
    {"rate 20\nat 0.26s expect a == 1\n", 6, 0.26},
};

TEST(StepTimingTest, AStepIsDoneAtTheFirstFrameAtOrAfterItsTime) {
    for (const PlacedCase& c : PLACED) {
        std::string error;
        Scenario s = ParseAlone(c.text, &error);
        ASSERT_EQ("", error) << c.text;
        ASSERT_FALSE(s.steps.empty()) << c.text;
        const Step& step = s.steps.back();
        EXPECT_EQ(c.frame, step.frame) << c.text;
        EXPECT_NEAR(c.written, step.writtenSeconds, 1e-9) << c.text;
    }
}

// Every written time of ten seconds, to the millisecond, at rates whose frames
// are whole milliseconds and rates whose frames are not.
TEST(StepTimingTest, NoTimeIsDoneBeforeItIsWrittenAtAnyRate) {
    const char* rates[] = {"rate 20\n", "rate 18\n", "rate 18.18\n", "rate 60\n", "rate 7\n", ""};
    for (const char* rate : rates) {
        std::string text = rate;
        for (int ms = 0; ms <= 10000; ++ms) text += "at " + std::to_string(ms) + "ms print\n";
        std::string error;
        Scenario s = ParseAlone(text, &error);
        ASSERT_EQ("", error) << rate;
        for (const Step& step : s.steps) {
            double frameTime = s.TimeOf(step.frame);
            // A written time within a millionth of a frame of a frame's start is that frame.
            double slack = 1e-6 * s.FrameSeconds();
            ASSERT_GE(frameTime, step.writtenSeconds - slack) << rate << step.text;
            ASSERT_LT(s.TimeOf(step.frame - 1), step.writtenSeconds - slack) << rate << step.text;
        }
    }
}

// panelhost run --frame-ms sets the frame's length before the file is read:
// the file's `rate` gives way and its times are placed on the run's frames
// (placed on the file's own, 55 ms frames of 10 ms would put 1 s at 0.19 s).
TEST(StepTimingTest, AFrameLengthGivenBeforeTheFileStandsForItsRate) {
    Scenario s;
    s.frameMs = 10;
    s.frameFixed = true;
    std::string error;
    ASSERT_TRUE(ParseScenarioText("rate 18\nat 1s print\n", "t.scn", "", &s, &error)) << error;
    EXPECT_DOUBLE_EQ(10, s.frameMs);
    ASSERT_EQ(1u, s.steps.size());
    EXPECT_EQ(100, s.steps[0].frame);
}

struct RefusedTime {
    const char* text;
    const char* error;  // what the message holds
};

const RefusedTime REFUSED_TIMES[] = {
    {"at 0x10s print\n", "not '0x10s'"},
    {"at 3.5e3s print\n", "not '3.5e3s'"},
    {"at 1e30s print\n", "not '1e30s'"},
    {"at infs print\n", "not 'infs'"},
    {"at nans print\n", "not 'nans'"},
    {"at -1s print\n", "not '-1s'"},
    {"at +1s print\n", "not '+1s'"},
    {"at .5s print\n", "not '.5s'"},
    {"at 1.s print\n", "not '1.s'"},
    {"at 1,5s print\n", "not '1,5s'"},
    {"at 0x10 print\n", "not '0x10'"},
    {"at 2.5 print\n", "not '2.5'"},  // a frame number is whole
    {"wait 1e3ms\n", "not '1e3ms'"},
    {"expect sound from 0x1s to 2s\n", "not '0x1s'"},
    {"at 99999999999999999999s print\n", "a time of at most 86400s (24 hours, the longest a scenario runs), not "
                                         "'99999999999999999999s'"},
    {"at 99999999999999999999 print\n", "a time of at most 86400s"},
    {"at 86400001ms print\n", "a time of at most 86400s"},
    {"rate 20\nat 1728001\n", "a time of at most 86400s"},  // a frame number past the day
    {"at 86000s\nwait 401s\n", "a timeline of at most 86400s (24 hours, the longest a scenario runs); 401s takes it "
                               "to 86401.000s"},
    {"rate 20\nat 86399s\nframes 40\n", "a timeline of at most 86400s"},
    {"expect silence from 1s to 86401s\n", "a time of at most 86400s"},
    {"frames 0x10\n", "expected a count of frames (digits), not '0x10'"},
    {"key 010x\n", "expected a key: a number, 0x... or a KEY_ name, not '010x'"},
    {"key 4294967296\n", "expected a key: a number, 0x... or a KEY_ name, not '4294967296'"},  // more than 32 bits
};

TEST(StepTimingTest, ATimeTheRunCannotReachOrOfAnUnlistedFormIsRefusedWithItsLine) {
    for (const RefusedTime& c : REFUSED_TIMES) {
        std::string error;
        Scenario s = ParseAlone(std::string("# a comment first\n") + c.text, &error);
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.text << " gave: " << error;
        std::string line = std::to_string(1 + static_cast<int>(std::count(c.text, c.text + strlen(c.text), '\n')));
        EXPECT_EQ(0u, error.find("t.scn:" + line + ": expected")) << c.text << " gave: " << error;
    }
}

TEST(StepTimingTest, TheLongestRunIsTaken) {
    const char* taken[] = {"at 86400s print\n", "at 86400000ms print\n", "rate 20\nat 1728000 print\n",
                           "at 0010.50s print\n", "key 0x1020F\nkey 4294967295\nkey 010\n"};
    for (const char* text : taken) {
        std::string error;
        ParseAlone(text, &error);
        EXPECT_EQ("", error) << text;
    }
    std::string error;
    Scenario s = ParseAlone("key 010\n", &error);
    ASSERT_EQ(1u, s.steps.size());
    EXPECT_EQ(10u, s.steps[0].id) << "a leading zero is decimal, not octal";
}

// A flight: the step written between frames changes the module's variable
// and its sound from the next frame on, and what the run leaves gives both
// the written time and the frame's.
class StepTimingRunTest : public ScenarioFixture {
protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        keepAll = true;  // the samples, to see where the sound starts
        folder.Write("tone.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 22050, 1000, 0.5)));
        folder.Write("sound.ini", "[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav\n[LVars]\nLvar00=engine\n");
    }
};

TEST_F(StepTimingRunTest, AStepBetweenFramesActsFromTheNextFrameOnAndSaysBothTimes) {
    RunOptions options = Quick();
    options.outFolder = folder.Path("out");
    // 20 frames a second: 0.26 s lies between frame 5 (0.25 s) and frame 6 (0.30 s).
    RunResult result = Fly("rate 20\nclock host\n"           // lines 3, 4
                           "at 0.26s set engine 2\n"          // 5
                           "expect engine == 7\n"             // 6: judged at frame 6, before its update
                           "at 1s\n",
                           options);
    ASSERT_EQ(1u, result.replays.size()) << result.error;
    const Replay& replay = result.replays[0];
    ASSERT_EQ(1u, replay.expectations.size());
    EXPECT_EQ("s.scn:6: expect engine == 7: engine is 2 (at 0.30 s, frame 6, the first frame at or after 0.26 s)",
              FailureText(replay.expectations[0]));

    // The render: nothing sounds before frame 6's time, 0.30 s (14400 frames at 48000 Hz).
    ASSERT_EQ(48000, replay.soundRateHz);
    int64_t first = 0;
    const int64_t frames = static_cast<int64_t>(replay.sound.size()) / replay.soundChannels;
    while (first < frames && replay.sound[static_cast<size_t>(first * replay.soundChannels)] == 0) ++first;
    EXPECT_GE(first, 14400) << "the loop sounded before its frame";
    EXPECT_LE(first, 14402) << "the tone's first sample is 0, its second is not";

    std::string steps = ReadAll(folder.Path("out\\steps.txt"));
    EXPECT_NE(std::string::npos, steps.find("0.300 s (frame 6, written 0.26 s) line 5: at 0.26s set engine 2")) << steps;
    std::string json = ReadAll(folder.Path("out\\run.json"));
    EXPECT_NE(std::string::npos, json.find("{\"line\":5,\"at\":0.3000,\"frame\":6,\"written\":0.2600,")) << json;
}

}  // namespace
