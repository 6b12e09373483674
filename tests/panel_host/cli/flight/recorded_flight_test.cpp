// A flight the sound module recorded (RecordFlight, as `panelhost run
// --record` gives it the key) and flown again from its recording: the replay
// gives the module what it heard, tick by tick, so it renders the very same
// sound, keeps its variables as the original did, and records the same
// recording again. With SimConnect, without it (keys and the clock) and with
// both (a host that binds SimConnect after the key handler), through a
// pause, sound keys, SimConnect's events, a panel reload, a live reload of
// the INI and SimConnect's end. A recording cut short as it was written
// reads up to its last whole line. Built twice: the program of a host
// version that binds SimConnect after the key handler (KX4_BOTH_SOURCES,
// a simulator's version is its program's) flies the way of both.
#include <gtest/gtest.h>

#include <ctype.h>   // isalnum
#include <stdlib.h>  // rand, srand
#include <string.h>  // strlen

#include <algorithm>  // std::count
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../scenario_fixture.h"
#include "scratch_files.h"  // RemoveTree
#include "wav_builder.h"

using namespace panelhost;

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

const char INI[] =
    "[Config]\nMaxSounds=3\nLiveReload=1\n"
    "[Sounds]\nSound00=loop.wav,-600\nSound01=once.wav\nSound02=horn.wav\n"
    "[LVars]\nLvar00=engine\nLvar01=starter\nLvar02=horn\n"
    "[Volume_Variables]\nLvar00=engine_volume\n"
    "[Pan_Variables]\nLvar02=horn_pan\n"
    "[Frequency_Variables]\nLvar00=engine_rate\n";

// The same INI with the engine quieter: what the builder saves in flight.
std::string EditedIni() {
    std::string text = INI;
    text.replace(text.find("loop.wav,-600"), 13, "loop.wav,-2500");
    return text;
}

// Every kind of step the module hears, at 18 frames a second: the panel's
// variables (one whose name holds spaces), the simulator's sound keys and
// pause, SimConnect's system events, the panel's global mute, a panel
// reload and SimConnect's end.
std::string MixedFlight(const std::string& settings) {
    return settings +
           "rate 18\nclock host\n"
           "at 2 set engine 2\n"
           "at 6 set engine_rate 15000\nset engine_volume -900\n"
           "at 10 set starter 1\n"
           "at 14 set \"Old Volume Control\" 1\nat 16 set \"Old Volume Control\" 0\n"
           "at 20 key KEY_SOUND_OFF\nat 28 key KEY_SOUND_ON\n"
           "at 34 key KEY_SOUND_TOGGLE\nat 40 key KEY_SOUND_TOGGLE\n"
           "at 46 pause on\nat 58 pause off\n"
           "at 64 sysevent Sound 0\nat 70 sysevent Sound 1\n"
           "at 76 sysevent Pause 1\nat 82 sysevent Pause 0\n"
           "at 86 sysevent SimStop\nat 92 sysevent SimStart\n"
           "at 96 set ViewSystemMessages 1\nat 98 sysevent View 3\n"
           "at 100 set KVZGlobals 2\nat 110 set KVZGlobals 3\n"
           "at 116 restart\n"
           "at 120 set engine 2\nat 124 set horn_pan -7000\nset horn 2\n"
           // the INI is edited at frame 130 (beforeFrame): taken a round or two later
           "at 180 set engine_rate 11025\n"
           "at 190 simquit\n"
           "at 196 set horn 0\n"
           "end 220\n";
}

enum { EDIT_FRAME = 130 };

class RecordedFlightTest : public ScenarioFixture {
protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        folder.Write("loop.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 22050, 300, 0.5)));
        folder.Write("once.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 11025, 900, 0.4)));
        folder.Write("horn.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 4410, 1500, 0.3)));
        folder.Write("sound.ini", INI);
    }

    void TearDown() override {
        for (const std::string& out : outs) RemoveTree(out);
        ScenarioFixture::TearDown();
    }

    // As the program flies a run: its warm-up (the module's timer before
    // the first frame) included, keeping the render's samples and leaving
    // its files in the folder `out`.
    RunOptions Options(const std::string& record, const std::string& out = "") {
        RunOptions options = Quick();
        options.warmupMs = RunOptions().warmupMs;
        options.keepAll = true;
        options.recordFile = record;
        if (!out.empty()) {
            options.outFolder = folder.Path(out);
            outs.push_back(options.outFolder);
        }
        std::string ini = folder.Path("sound.ini");
        options.beforeFrame = [ini](int, int frame) {
            if (frame == EDIT_FRAME) WriteWhole(ini, EditedIni());
        };
        return options;
    }

    // A recording's file, made empty first so that the folder takes it away.
    std::string RecordingFile(const std::string& name) {
        folder.Write(name, "");
        return folder.Path(name);
    }

    RunResult FlyRecording(const std::string& path, const RunOptions& options) {
        Scenario scenario;
        std::string error;
        EXPECT_TRUE(ParseScenarioFile(path, &scenario, &error)) << error;
        folder.Write("sound.ini", INI);  // as it was before the edit
        return RunScenario(scenario, options);
    }

    std::vector<std::string> outs;
};

// A trace (trace.csv) without one of its columns: ViewSystemMessages, which
// the module reads only at a "View" event, so that the recording sets it
// there, not where the panel wrote it.
std::string TraceWithout(const std::string& path, const std::string& column) {
    std::istringstream in(ReadWhole(path));
    std::string line, kept;
    int drop = -1;
    for (bool head = true; std::getline(in, line); head = false) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        for (size_t i = 0; head && i < cells.size(); ++i) {
            if (cells[i] == column) drop = static_cast<int>(i);
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            if (static_cast<int>(i) != drop) kept += cells[i] + ",";
        }
        kept += "\n";
    }
    return kept;
}

struct Way {
    const char* what;
    const char* settings;
    std::vector<const char*> holds;  // lines of the recording
};

class EveryWayTest : public RecordedFlightTest, public ::testing::WithParamInterface<Way> {};

TEST_P(EveryWayTest, TheRecordingReplaysToTheSameRenderAndIsRecordedAgainAsItWas) {
    const Way& way = GetParam();
    std::string first = RecordingFile("first.scn"), again = RecordingFile("again.scn");
    RunResult original = Fly(MixedFlight(way.settings), Options(first, "original"));
    ASSERT_EQ(1u, original.replays.size()) << original.error;
    std::string recording = ReadWhole(first);
    for (const char* line : way.holds) EXPECT_NE(std::string::npos, recording.find(line)) << line << "\n" << recording;

    RunResult replay = FlyRecording(first, Options(again, "replay"));
    ASSERT_EQ(1u, replay.replays.size()) << replay.error;
    const Replay& a = original.replays[0];
    const Replay& b = replay.replays[0];
    EXPECT_EQ(a.frames, b.frames);
    ASSERT_FALSE(a.sound.empty());
    EXPECT_TRUE(a.sound == b.sound) << "the replay's render differs from the original's";
    EXPECT_EQ(TraceWithout(folder.Path("original\\trace.csv"), "ViewSystemMessages"),
              TraceWithout(folder.Path("replay\\trace.csv"), "ViewSystemMessages"))
        << "the replay's variables differ from the original's";
    EXPECT_EQ(recording, ReadWhole(again)) << "the replay was recorded otherwise";
}

#ifndef KX4_BOTH_SOURCES
const Way WAYS[] = {
    Way{"SimConnect", "",
        {"\nhost 10.0.61259.0\nsimconnect on\n", "at 14 set \"Old Volume Control\" 1\n", "at 20 sysevent Sound 0\n", "at 46 pause on\n", "at 76 pause on\n",
         "at 98 sysevent View 3\n", "at 116 stop\n", "at 116 start\n", "(LiveReload)", "at 190 simquit\n"}},
    Way{"the keys and the clock", "simconnect off\n",
        {"\nsimconnect off\n", "at 20 key KEY_SOUND_OFF\n", "at 34 key KEY_SOUND_TOGGLE\n", "at 46 pause on\n",
         "at 58 pause off\n", "at 64 key KEY_SOUND_OFF\n", "at 116 start\n"}},
};
#else
const Way WAYS[] = {
    Way{"both", "",
        {"\nhost 4.5.12.30293\nsimconnect on\n", "at 20 key KEY_SOUND_OFF\n", "at 64 key KEY_SOUND_OFF\n",
         "at 116 start\n", "at 190 simquit\n"}},
};
#endif

INSTANTIATE_TEST_SUITE_P(
    Ways, EveryWayTest, ::testing::ValuesIn(WAYS),
    [](const ::testing::TestParamInfo<Way>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

#ifdef KX4_BOTH_SOURCES
// A flight with both sources hears each sound key twice (its handler, and
// SimConnect's "Sound" that tells of it) but records it once; the module's
// own KEY_SOUND_ON at its start is not recorded.
TEST_F(RecordedFlightTest, AKeyHeardTwiceIsRecordedOnceAndTheModulesOwnNotAtAll) {
    std::string path = RecordingFile("keys.scn");
    RunResult run = Fly("rate 18\nclock host\nat 20 key KEY_SOUND_OFF\nat 30 key KEY_SOUND_ON\nend 40\n", Options(path));
    ASSERT_EQ(1u, run.replays.size()) << run.error;
    std::string recording = ReadWhole(path);
    EXPECT_EQ(std::string::npos, recording.find("sysevent Sound")) << recording;
    EXPECT_EQ(std::string::npos, recording.find("at 0 key")) << recording;
    EXPECT_NE(std::string::npos, recording.find("at 20 key KEY_SOUND_OFF\nat 30 key KEY_SOUND_ON\n")) << recording;
}
#endif

// Cut at any byte, as when the simulator stops while the file is written:
// the recording reads up to its last whole line, its steps those of the
// whole recording's first lines, and its flight warns of the cut line.
TEST_F(RecordedFlightTest, ARecordingCutAtAnyByteReadsUpToItsLastWholeLine) {
    std::string path = RecordingFile("whole.scn");
    RunResult run = Fly(MixedFlight(""), Options(path));
    ASSERT_EQ(1u, run.replays.size()) << run.error;
    std::string whole = ReadWhole(path);
    Scenario all;
    std::string error;
    ASSERT_TRUE(ParseScenarioFile(path, &all, &error)) << error;
    ASSERT_EQ(0, all.cutLine);

    srand(35);
    for (int round = 0; round < 40; ++round) {
        size_t cut = static_cast<size_t>(rand()) % whole.size();
        std::string text = whole.substr(0, cut);
        SCOPED_TRACE("cut after byte " + std::to_string(cut) + ": ..." + text.substr(text.size() > 60 ? text.size() - 60 : 0));
        std::string cutPath = RecordingFile("cut.scn");
        WriteWhole(cutPath, text);
        Scenario scenario;
        ASSERT_TRUE(ParseScenarioFile(cutPath, &scenario, &error)) << error;
        bool cutInLine = !text.empty() && text.back() != '\n' && text.compare(0, strlen(RECORDING_MARK), RECORDING_MARK) == 0;
        int wholeLines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        EXPECT_EQ(cutInLine ? wholeLines + 1 : 0, scenario.cutLine);
        // Its steps: those of the whole recording's lines before the first it leaves unread.
        int firstUnread = cutInLine ? scenario.cutLine : wholeLines + 1;
        size_t expected = 0;
        for (const Step& step : all.steps) expected += step.line < firstUnread ? 1 : 0;
        ASSERT_EQ(expected, scenario.steps.size());
        for (size_t i = 0; i < scenario.steps.size(); ++i) {
            EXPECT_EQ(all.steps[i].text, scenario.steps[i].text);
            EXPECT_EQ(all.steps[i].frame, scenario.steps[i].frame);
        }
    }

    // Flown, a cut recording warns of its line.
    std::string cutPath = RecordingFile("cut.scn");
    size_t inLine = whole.find("at 64 ") + 3;
    WriteWhole(cutPath, whole.substr(0, inLine));
    Scenario scenario;
    ASSERT_TRUE(ParseScenarioFile(cutPath, &scenario, &error)) << error;
    RunResult flown = RunScenario(scenario, Quick());
    ASSERT_EQ(1u, flown.replays.size()) << flown.error;
    ASSERT_EQ(1u, flown.replays[0].warnings.size());
    EXPECT_EQ("file", flown.replays[0].warnings[0].kind);
    EXPECT_EQ(scenario.cutLine, flown.replays[0].warnings[0].line);
    EXPECT_NE(std::string::npos, flown.replays[0].warnings[0].text.find("the recording ends inside this line"));
}

// Whatever a gauge writes comes back as the very same number: whole ones,
// fractions, the extremes, what no decimal number says.
TEST_F(RecordedFlightTest, EveryValueIsRecordedAsTheVerySameNumber) {
    const char* values[] = {"0.1", "-0.5", "1e-300", "2.5e15", "3000000000", "-2147483648", "2147483647",
                            "1.7976931348623157e308", "-4.9e-324", "123456.789", "0.30000000000000004", "inf",
                            "-inf", "nan", "-0", "7"};
    std::string text = "rate 18\nclock host\n";
    int frame = 2;
    for (const char* value : values) text += "at " + std::to_string(frame++) + " set horn_pan " + value + "\n";
    text += "end " + std::to_string(frame + 1) + "\n";  // the last is read by an update too
    std::string path = RecordingFile("values.scn");
    RunResult run = Fly(text, Options(path));
    ASSERT_EQ(1u, run.replays.size()) << run.error;
    Scenario written, recorded;
    std::string error;
    ASSERT_TRUE(Read(text, &written, &error)) << error;
    ASSERT_TRUE(ParseScenarioFile(path, &recorded, &error)) << error;
    std::vector<const Step*> sets;
    for (const Step& step : recorded.steps) {
        if (step.kind == StepKind::SetVar) sets.push_back(&step);
    }
    ASSERT_EQ(written.steps.size(), sets.size()) << ReadWhole(path);
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(sets[i]->text);
        EXPECT_EQ(written.steps[i].frame, sets[i]->frame);
        EXPECT_EQ(0, memcmp(&written.steps[i].value, &sets[i]->value, sizeof(double))) << "not the same number";
    }
}

// A scenario the builder wrote, whose last line lacks its line end, is read
// as ever: only a recording is taken as cut.
TEST_F(RecordedFlightTest, AHandWrittenScenarioIsNeverTakenAsCut) {
    Scenario scenario;
    std::string error;
    EXPECT_FALSE(Read("at 2 set engine", &scenario, &error));
    EXPECT_NE(std::string::npos, error.find("expected a number, but the line ends; set NAME VALUE")) << error;
}

}  // namespace
