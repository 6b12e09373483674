// The expectations of a sound of the INI and of the run's sound, judged from
// the module's DirectSound calls and the render, each met and unmet where the
// answer is known by construction: a 1000 Hz loop and a 0.2 s one-shot played
// at known times, rates, volumes and pans. A sound is named by its key,
// control variable or file, and a name the INI does not know refuses the
// file listing the INI's. Also: a panel variable over a span, frame by
// frame; no box holding a text; a sound's timeline and its coverage.
#include <gtest/gtest.h>

#include <math.h>   // llround

#include <string>
#include <vector>

#include "../scenario_fixture.h"
#include "wav_builder.h"

using namespace panelhost;

namespace {

class SoundExpectationTest : public ScenarioFixture {
protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        folder.Write("tone.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 22050, 1000, 0.5)));
        folder.Write("beep.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 4410, 2000, 0.5)));
        folder.Write("sound.ini", "[Config]\nMaxSounds=3\n[Sounds]\nSound00=tone.wav\nSound01=beep.wav\nSound02=gone.wav\n"
                                  "[LVars]\nLvar00=engine\nLvar01=beep\nLvar02=gone\n"
                                  "[Volume_Variables]\nLvar00=engine_volume\n[Pan_Variables]\nLvar00=engine_pan\n"
                                  "[Frequency_Variables]\nLvar00=engine_rate\n");
    }
    // 100 frames a second on the host's clock, then the test's lines from line 5 on.
    Replay FlyReplay(const std::string& text) {
        RunResult result = Fly("rate 100\nclock host\n" + text);
        EXPECT_EQ(1u, result.replays.size()) << result.error;
        return result.replays.empty() ? Replay() : result.replays[0];
    }
};

struct Judged {
    int line;
    bool met;
    std::string found;       // the whole of it
    double failedAtSeconds;  // -1: none
};

void ExpectJudged(const Replay& replay, const std::vector<Judged>& cases) {
    for (const Judged& c : cases) {
        const ExpectationResult* result = nullptr;
        for (const ExpectationResult& r : replay.expectations) result = r.line == c.line ? &r : result;
        ASSERT_NE(nullptr, result) << "line " << c.line;
        SCOPED_TRACE(result->text);
        EXPECT_EQ(c.met, result->met) << result->found;
        EXPECT_EQ(c.found, result->found);
        EXPECT_NEAR(c.failedAtSeconds, result->failedAtSeconds, 1e-4);  // a one-shot ends on a sample
    }
}

// The loop from 0.05 s to 0.5 s; the one-shot from 0.1 s to its end, 0.2 s later.
const char* const PLAYED = "at 0.05s set engine 2\n"  // 5
                           "at 0.1s set beep 1\n"     // 6
                           "at 0.5s set engine 0\n"   // 7
                           "at 1s\n";                 // 8

TEST_F(SoundExpectationTest, PlayingLoopingAndStoppedFollowTheSoundsBuffers) {
    Replay replay = FlyReplay(std::string(PLAYED) +
                              "expect looping engine from 0.05s to 0.5s\n"     // 9
                              "expect playing Sound01 from 0.1s to 0.3s\n"     // 10: by its key
                              "expect playing beep.wav from 0.1s to 0.3s\n"    // 11: by its file
                              "expect stopped beep from 0.31s to 1s\n"         // 12: a one-shot ends by itself
                              "expect stopped gone from 0s to 1s\n"            // 13: never played
                              "expect looping engine from 0s to 0.5s\n"        // 14
                              "expect stopped engine from 0.3s to 0.6s\n"      // 15
                              "expect looping beep from 0.1s to 0.2s\n"        // 16
                              "expect playing engine from 0.4s to 0.6s\n"      // 17
                              "expect playing beep from 0.25s to 0.4s\n");     // 18
    ExpectJudged(replay, {
        {9, true, "Sound00 (engine) loops all through the span", -1},
        {10, true, "Sound01 (beep) plays all through the span", -1},
        {11, true, "Sound01 (beep) plays all through the span", -1},
        {12, true, "Sound01 (beep) is at rest all through the span", -1},
        {13, true, "Sound02 (gone) is at rest all through the span", -1},
        {14, false, "Sound00 (engine) is at rest at 0.000 s", 0.0},
        {15, false, "Sound00 (engine) loops at 0.300 s", 0.3},
        {16, false, "Sound01 (beep) plays once at 0.100 s", 0.1},
        {17, false, "Sound00 (engine) is at rest at 0.500 s", 0.5},
        {18, false, "Sound01 (beep) is at rest at 0.300 s", 0.3},
    });
}

TEST_F(SoundExpectationTest, AFailedSoundSaysSo) {
    Replay replay = FlyReplay("at 0.05s set gone 2\nat 0.5s\nexpect playing gone from 0.1s to 0.5s\n");
    ExpectJudged(replay, {{7, false, "Sound02 (gone) is at rest at 0.100 s (it failed: its control variable shows the "
                                     "error flag)", 0.1}});
}

// The rate a buffer plays at: its file's own once it is made, then each the
// module sets (0: the file's own again); judged at a moment or over a span.
// The pitch heard in the render follows it: the 1000 Hz tone at half its rate
// is a 500 Hz tone.
TEST_F(SoundExpectationTest, TheRateIsTheBuffersFromItsCallsAndIsHeard) {
    keepAll = true;  // the samples, to hear the pitch
    Replay replay = FlyReplay("at 0.01s expect rate engine == 22050\n"            // 5: not made yet
                              "at 0.02s set engine 2\n"                           // 6
                              "at 0.1s set engine_rate 11025\n"                   // 7
                              "at 0.2s expect rate engine == 11025\n"             // 8
                              "expect rate engine > 20000\n"                      // 9
                              "at 0.3s set engine_rate 0\n"                       // 10
                              "at 0.5s\n"                                         // 11
                              "expect rate engine == 22050 from 0.02s to 0.1s\n"  // 12
                              "expect rate engine < 12000 from 0.1s to 0.3s\n"    // 13
                              "expect rate tone.wav == 22050 from 0.3s to 0.5s\n" // 14
                              "expect rate engine == 22050 from 0.05s to 0.4s\n"  // 15
                              "expect rate engine == 22050 from 0s to 0.1s\n");   // 16
    ExpectJudged(replay, {
        {5, false, "Sound00 (engine) has no buffer yet (a sound is loaded when it first plays or is preloaded)", -1},
        {8, true, "Sound00 (engine) plays at 11025 Hz", -1},
        {9, false, "Sound00 (engine) plays at 11025 Hz", -1},
        {12, true, "Sound00 (engine) plays at 22050 Hz", -1},
        {13, true, "Sound00 (engine) plays at 11025 Hz", -1},
        {14, true, "Sound00 (engine) plays at 22050 Hz", -1},
        {15, false, "Sound00 (engine) plays at 11025 Hz at 0.100 s", 0.1},
        {16, false, "Sound00 (engine) has no buffer yet at 0.000 s (a sound is loaded when it first plays or is "
                    "preloaded)", 0.0},
    });
    ASSERT_GE(replay.expectations.size(), 3u);
    const ExpectationResult& moment = replay.expectations[2];  // lines 5, 8 and 9 are judged as their frames come
    EXPECT_EQ("s.scn:9: expect rate engine > 20000: Sound00 (engine) plays at 11025 Hz (at 0.20 s, frame 20)",
              FailureText(moment));
    // Sign changes of the left channel over 50 ms: 100 for 1000 Hz, 50 for 500 Hz.
    auto crossings = [&](double from, double to) {
        int changes = 0;
        int64_t a = llround(from * replay.soundRateHz), b = llround(to * replay.soundRateHz);
        for (int64_t i = a + 1; i < b; ++i) {
            int16_t previous = replay.sound[static_cast<size_t>((i - 1) * replay.soundChannels)];
            int16_t now = replay.sound[static_cast<size_t>(i * replay.soundChannels)];
            changes += (previous < 0) != (now < 0) ? 1 : 0;
        }
        return changes;
    };
    EXPECT_NEAR(100, crossings(0.04, 0.09), 2) << "the file's own rate";
    EXPECT_NEAR(50, crossings(0.15, 0.2), 2) << "half the rate: half the pitch";
    EXPECT_NEAR(100, crossings(0.35, 0.4), 2) << "the file's own again";
}

// The span's RMS in dBFS: the tone at 0.5 of full scale is -9.0 dBFS on each
// side; the INI's centre pan and full volume leave it so; -2000 hundredths
// of a decibel take 20 dB off; a pan hard right silences the left.
TEST_F(SoundExpectationTest, TheLevelIsTheSpansRms) {
    Replay replay = FlyReplay("at 0.05s set engine 2\n"                                    // 5
                              "at 0.3s set engine_volume -2000\n"                           // 6
                              "at 0.5s set engine_pan 10000\n"                              // 7
                              "at 0.8s\n"                                                   // 8
                              "expect level == -9 from 0.1s to 0.3s within 0.1\n"           // 9
                              "expect level < -60 from 0s to 0.05s\n"                       // 10
                              "expect level == -12 from 0s to 0.1s within 0.2\n"            // 11: half of it silent
                              "expect level == -29 from 0.31s to 0.5s within 0.2\n"         // 12
                              "expect level right == -29 from 0.51s to 0.8s within 0.2\n"   // 13
                              "expect level left < -100 from 0.51s to 0.8s\n"               // 14
                              "expect level < -20 from 0.2s to 0.4s\n"                      // 15
                              "expect level > -20 from 0.31s to 0.5s\n"                     // 16
                              "expect level != -9 from 0.1s to 0.3s within 1\n");           // 17
    ExpectJudged(replay, {{9, true, "the span's RMS is -9.0 dBFS", -1}, {10, true, "the span's RMS is -200.0 dBFS", -1},
                          {11, true, "the span's RMS is -12.0 dBFS", -1}, {12, true, "the span's RMS is -29.0 dBFS", -1},
                          {13, true, "the span's right RMS is -29.0 dBFS", -1},
                          {14, true, "the span's left RMS is -200.0 dBFS", -1}});
    struct Unmet {
        int line;
        const char* found;  // how it begins
        double from, to;    // where it points
    };
    const Unmet unmet[] = {
        {15, "the span's RMS is -12.0 dBFS (its loudest 10 ms window -9.0 dBFS at 0.2", 0.2, 0.3},
        {16, "the span's RMS is -29.0 dBFS (its quietest 10 ms window -29.", 0.31, 0.5},
        {17, "the span's RMS is -9.0 dBFS (its ", 0.1, 0.3},
    };
    for (const Unmet& u : unmet) {
        const ExpectationResult* result = nullptr;
        for (const ExpectationResult& r : replay.expectations) result = r.line == u.line ? &r : result;
        ASSERT_NE(nullptr, result) << u.line;
        EXPECT_FALSE(result->met) << result->text;
        EXPECT_EQ(0u, result->found.find(u.found)) << result->text << ": " << result->found;
        EXPECT_GE(result->failedAtSeconds, u.from - 0.005) << result->text;
        EXPECT_LT(result->failedAtSeconds, u.to) << result->text;
    }
}

// A panel variable in every frame of the span, as each frame's update leaves it.
TEST_F(SoundExpectationTest, AValueOverASpanHoldsInEveryFrame) {
    Replay replay = FlyReplay("at 0.02s set engine 2\n"                              // 5
                              "at 0.2s set engine 0\n"                               // 6
                              "at 0.4s\n"                                            // 7
                              "expect engine == 2 from 0.02s to 0.2s\n"              // 8
                              "expect engine == 2 from 0.1s to 0.3s\n"               // 9
                              "expect nothing == 0 from 0.1s to 0.2s\n"              // 10
                              "expect engine != 5 within 4 from 0.03s to 0.2s\n"     // 11
                              "expect engine == 1 from 0.03s to 0.1s within 1\n"     // 12
                              "expect engine <= 2 from 0s to 0.4s\n"                // 13
                              "expect Engin == 2 from 0.1s to 0.2s\n");              // 14
    ExpectJudged(replay, {
        {8, true, "engine is 2 in every frame of the span", -1},
        {9, false, "engine is 0 at 0.20 s (frame 20), the first frame of the span where it does not hold", 0.2},
        {10, false, "there is no panel variable nothing at 0.10 s (frame 10), the first frame of the span where it does "
                    "not hold", 0.1},
        {11, false, "engine is 2 at 0.03 s (frame 3), the first frame of the span where it does not hold", 0.03},
        {12, true, "engine is 2 in every frame of the span", -1},
        {13, true, "engine goes from 0 to 2 in the span", -1},
        {14, false, "there is no panel variable Engin (the closest is engine) at 0.10 s (frame 10), the first frame of "
                    "the span where it does not hold", 0.1},
    });
}

TEST_F(SoundExpectationTest, NoBoxHoldingATextWasShown) {
    RunOptions options = Quick();
    options.warmupMs = RunOptions().warmupMs;  // the module's timer shows its start-up notice
    RunResult result = Fly("rate 100\nclock host\nat 0.05s set gone 2\n"   // 3-5
                           "at 0.5s expect no box \"DirectSound\"\n"        // 6
                           "expect no box \"kx4_sound.gau\"\n"              // 7: the start-up notice
                           "expect no box \"File not found\"\n",            // 8: gone.wav is not there
                           options);
    ASSERT_EQ(1u, result.replays.size()) << result.error;
    const Replay& replay = result.replays[0];
    ASSERT_EQ(3u, replay.expectations.size());
    EXPECT_TRUE(replay.expectations[0].met) << replay.expectations[0].found;
    EXPECT_FALSE(replay.expectations[1].met);
    EXPECT_EQ("it was shown: \"" + BinPath("kx4_sound.gau") + "\"", replay.expectations[1].found);
    EXPECT_FALSE(replay.expectations[2].met);
    EXPECT_EQ(0u, replay.expectations[2].found.find("it was shown: \"Error Encountered|File not found."))
        << replay.expectations[2].found;
}

// The module's start-up notice (its own path in a box without an icon,
// captioned with the gauge's parameter text) is shown whenever the gauge has
// a parameter text: `expect no box` leaves it aside and fails on any other
// box, `expect notice` and `expect box` see it.
TEST_F(SoundExpectationTest, NoBoxLeavesTheStartUpNoticeAside) {
    RunOptions options = Quick();
    options.warmupMs = RunOptions().warmupMs;  // the module's timer shows its start-up notice
    const std::string notice = "it was shown: \"" + BinPath("kx4_sound.gau") + "\" (caption \"" + folder.Path("sound.ini") + "\")";
    const struct {
        const char* text;  // from line 3
        std::vector<Judged> judged;
    } cases[] = {
        {"clock host\nat 0.5s expect no box\nexpect notice\nexpect box \"kx4_sound.gau\"\n",
         {{4, true, "no box but the module's start-up notice was shown", -1},
          {5, true, notice, -1},
          {6, true, "it was shown: \"" + BinPath("kx4_sound.gau") + "\"", -1}}},
        {"clock host\nat 0.05s set gone 2\nat 0.5s expect no box\n",
         {{5, false, "besides the start-up notice, the boxes shown were: \"Error Encountered|File not found.||Full "
                     "Error Code 0x2|Location 5|File " + folder.Path("gone.wav") + "\" \"LSF - Load Sound File Failed|" +
                     folder.Path("gone.wav") + "\"", -1}}},
        {"no-params\nclock host\nat 0.5s expect notice\n",
         {{5, false, "the gauge has no parameter text, and only with one does the module show its start-up notice",
           -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RunResult result = Fly(c.text, options);
        ASSERT_EQ(1u, result.replays.size()) << result.error;
        ExpectJudged(result.replays[0], c.judged);
    }
}

struct RefusedCase {
    const char* text;
    const char* error;  // the whole message, after "s.scn:LINE: expected "
};

const RefusedCase REFUSED[] = {
    {"expect playing enigne from 0s to 1s\n",
     "a sound of sound.ini by its key, control variable or file: Sound00 (engine, tone.wav), Sound01 (beep, beep.wav), "
     "Sound02 (gone, gone.wav); not 'enigne'"},
    {"expect rate Sound07 == 3\n", "a sound of sound.ini by its key, control variable or file: Sound00 (engine, "
                                   "tone.wav), Sound01 (beep, beep.wav), Sound02 (gone, gone.wav); not 'Sound07'"},
    {"expect looping engine\n",
     "'from TIME to TIME' after the sound, but the line ends; expect playing|looping|stopped SOUND from TIME to TIME"},
    {"expect stopped engine from 2s to 1s\n", "a span whose end comes after its start"},
    {"expect rate engine == 3 within 1\n", "'from TIME to TIME' or the line's end (a rate is compared exactly), not "
                                           "'within'; expect rate SOUND OP HZ [from TIME to TIME]"},
    {"expect level < -20 from 0s\n",
     "'to' after 'from 0s', but the line ends; expect level [left|right] OP DBFS from TIME to TIME [within DB]"},
    {"expect level left < -20\n", "a span, 'from TIME to TIME' (a level is measured over one), but the line ends; "
                                  "expect level [left|right] OP DBFS from TIME to TIME [within DB]"},
    {"expect level center < -20 from 0s to 1s\n",
     "left, right or an operator (== != < > <= >=), not 'center'; expect level [left|right] OP DBFS from TIME to TIME "
     "[within DB]"},
    {"rate 100\nexpect engine == 2 from 0.011s to 0.012s\n", "a span that holds a frame (frames are 10 ms apart)"},
    {"expect simvar G FORCE > 1 from 0s to 1s\n",
     "expect simvar NAME OP VALUE [within TOLERANCE]: a simulator variable is judged at a moment, not over a span"},
    {"expect no box Error\n", "a text in double quotes after 'box', not 'Error'; expect no box [\"TEXT\"]"},
    {"expect notice now\n", "the line's end after 'notice', not 'now'; expect notice"},
};

TEST_F(SoundExpectationTest, AnUnknownSoundOrAFormNotListedIsRefused) {
    for (const RefusedCase& c : REFUSED) {
        Scenario scenario;
        std::string error;
        EXPECT_FALSE(Read(c.text, &scenario, &error)) << c.text;
        int line = 2 + static_cast<int>(std::string(c.text).find('\n') != std::string(c.text).rfind('\n')) + 1;
        EXPECT_EQ("s.scn:" + std::to_string(line) + ": expected " + c.error, error) << c.text;
    }
    Scenario scenario;
    std::string error;
    EXPECT_FALSE(ParseScenarioText("expect playing engine from 0s to 1s\n", "s.scn", folder.Root() + "\\", &scenario,
                                   &error));
    EXPECT_EQ("s.scn:1: expected a sound of the INI, but the scenario names no INI before this line ('ini FILE' or "
              "'params TEXT')", error);
    // An INI named that is not there is said to be missing, not to have no such sound.
    EXPECT_FALSE(ParseScenarioText("ini nothere.ini\nexpect playing engine from 0s to 1s\n", "s.scn",
                                   folder.Root() + "\\", &scenario, &error));
    EXPECT_EQ("s.scn:1: ini nothere.ini: no such file: the module would look for " + folder.Path("nothere.ini") +
                  " and, not finding it, fly its default configuration (line 2 names a sound of it)", error);
}

// A word that starts another expectation, followed by an operator, is a panel variable of that name.
TEST_F(SoundExpectationTest, AKeywordBeforeAnOperatorIsAVariable) {
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(Read("expect rate == 5\nexpect level > 2\nexpect playing == 1\nexpect level > -20 from 0s to 1s\n",
                     &scenario, &error)) << error;
    ASSERT_EQ(4u, scenario.steps.size());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(StepKind::ExpectValue, scenario.steps[i].kind) << scenario.steps[i].text;
    EXPECT_EQ("rate", scenario.steps[0].name);
    EXPECT_EQ(StepKind::ExpectLevel, scenario.steps[3].kind);
}

// What a flight did with each sound: its timeline's states and what a suite
// of scenarios would count of it.
TEST_F(SoundExpectationTest, EachSoundsTimelineAndCoverage) {
    Replay replay = FlyReplay("at 0.02s set engine 12\n"           // preload: command 12
                              "at 0.05s set engine_volume -500\n"
                              "set engine_pan 0\n"                  // the 0 it holds: no move
                              "set engine 2\n"
                              "at 0.1s set beep 1\n"
                              "set engine 4\n"                       // read volume: command 4
                              "at 0.2s set engine 0\n"
                              "set gone 2\n"
                              "at 0.5s\n");
    ASSERT_EQ(3u, replay.sounds.size());
    const SoundTimeline& engine = replay.sounds[0];
    EXPECT_EQ("Sound00", engine.sound.key);
    ASSERT_EQ(3u, engine.states.size());
    EXPECT_EQ(SoundState::Rest, engine.states[0].state);
    EXPECT_NEAR(0.05, engine.states[1].seconds, 1e-9);
    EXPECT_EQ(SoundState::Loop, engine.states[1].state);
    EXPECT_NEAR(0.2, engine.states[2].seconds, 1e-9);
    EXPECT_EQ(SoundState::Rest, engine.states[2].state);
    EXPECT_NEAR(0.02, engine.firstBufferSeconds, 1e-9) << "made by the preload";
    EXPECT_TRUE(engine.coverage.looped);
    EXPECT_FALSE(engine.coverage.playedOnce);
    EXPECT_TRUE(engine.coverage.stopped);
    EXPECT_EQ((1u << 12) | (1u << 4), engine.coverage.commands);
    EXPECT_TRUE(engine.coverage.volumeMoved);
    EXPECT_FALSE(engine.coverage.panMoved) << "written the 0 it held";
    EXPECT_FALSE(engine.coverage.failed);

    const SoundTimeline& beep = replay.sounds[1];
    EXPECT_TRUE(beep.coverage.playedOnce);
    EXPECT_FALSE(beep.coverage.stopped) << "it ended by itself";
    const SoundTimeline& gone = replay.sounds[2];
    EXPECT_TRUE(gone.coverage.failed);
    ASSERT_EQ(1u, gone.failed.size());
    EXPECT_NEAR(0.2, gone.failed[0].from, 1e-9);
    EXPECT_EQ(-1, gone.firstBufferSeconds);
}

// Two sounds of one file share its buffer, and each lane shows the buffer;
// but each is covered only by what its own control variable asked: the
// loop, the stop, the one-shot and the global stop of the second sound are
// not the first's, which nothing commanded.
TEST_F(SoundExpectationTest, ASoundSharingABufferIsCoveredByItsOwnCommandsOnly) {
    folder.Write("sound.ini", "[Config]\nMaxSounds=2\n[Sounds]\nSound00=beep.wav\nSound01=beep.wav\n"
                              "[LVars]\nLvar00=quiet\nLvar01=busy\n");
    Replay replay = FlyReplay("at 0.05s set busy 2\n"
                              "at 0.3s set busy 0\n"
                              "at 0.4s set busy 1\n"
                              "at 0.45s set KVZGlobals 1\n"
                              "at 0.6s\n");
    ASSERT_EQ(2u, replay.sounds.size());
    const SoundTimeline& quiet = replay.sounds[0];
    const SoundTimeline& busy = replay.sounds[1];
    EXPECT_TRUE(busy.coverage.looped);
    EXPECT_TRUE(busy.coverage.playedOnce);
    EXPECT_TRUE(busy.coverage.stopped);
    ASSERT_GE(quiet.states.size(), 3u);
    EXPECT_EQ(SoundState::Loop, quiet.states[1].state) << "its lane shows the shared buffer";
    EXPECT_NEAR(0.05, quiet.states[1].seconds, 1e-9);
    EXPECT_FALSE(quiet.coverage.looped);
    EXPECT_FALSE(quiet.coverage.playedOnce);
    EXPECT_FALSE(quiet.coverage.stopped);
    EXPECT_EQ(0u, quiet.coverage.commands);
}

}  // namespace
