// A recorded flight ("RecordFlight") through the real module, frame by
// frame: the recording holds what the panel wrote and nothing the module
// wrote itself; off, the module touches no file and its host calls are
// those of a module without the key, and on they are too; a file it cannot
// open, or the recording's cap, is one box and the flight goes on; a
// recording that starts in flight starts with the state at its first tick.
// The recording is read once the module's stop has written it.
#include <gtest/gtest.h>

#include <stdio.h>  // snprintf

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_calls.h"
#include "file_edits.h"
#include "running_sound_fixture.h"

using namespace panelhost;

namespace {

const int RoundFrames = 18;  // the frames in which LiveReload looks at every file once
const uint32_t CapBytes = 64u * 1024 * 1024;

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The recording's steps: its lines after the settings, comments left out.
std::vector<std::string> StepsOf(const std::string& recording) {
    std::vector<std::string> steps;
    std::istringstream in(recording);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 3, "at ") == 0 || line.compare(0, 4, "end ") == 0) steps.push_back(line);
    }
    return steps;
}

std::string Index(int i) {
    char text[8];
    snprintf(text, sizeof(text), "%02d", i);
    return text;
}

// The host calls a flight's frames made, the element-list services (whose
// records hold the element's address) left out.
std::vector<std::string> VariableCalls() {
    std::vector<std::string> calls;
    for (const CallRecord& call : Calls()) {
        if (call.entry >= PANELS_ELEMENT_LIST_QUERY && call.entry <= PANELS_ELEMENT_LIST_KILL) continue;
        calls.push_back(std::to_string(call.entry) + " " + call.text);
    }
    return calls;
}

}  // namespace

class FlightRecordingTest : public RunningSoundTest {
protected:
    // The module running "[Config]" + config + the sounds, with the host's
    // DirectSound and its file calls recorded.
    void Start(const std::string& config, const std::string& sounds) {
        ASSERT_TRUE(UseFakeDirectSound(module.Handle()));
        ASSERT_GT(filecalls::Watch(module.Handle()), 0);
        StartRunning("[Config]\n" + config + sounds);
        ASSERT_EQ(2u, CountDsCalls(DsCall::Create)) << "the devices did not come up";
    }
    // A recording's file, made empty first so that the folder takes it away.
    std::string RecordingFile(const std::string& name) { return folder.Write(name, ""); }

    // One frame with the variable written before it, as a gauge writes it.
    void FrameWith(const std::string& name, double value) {
        SetVar(name, value);
        module.Frame();
    }
    // The module's stop writes what it gathered.
    std::string Stopped(const std::string& path) {
        module.Stop();
        return ReadWhole(path);
    }
};

// The panel's writes, each at the frame of the tick that read it, and none
// of the module's: the one-shot's 1 falling to 0, the error flag of a sound
// whose file is missing, the play state after commands 4, 6 and 9 (and
// their outputs), the global command's 0.
TEST_F(FlightRecordingTest, TheModulesOwnWritesAreNotInTheRecording) {
    WriteTone("loop.wav", 3.0);
    WriteTone("once.wav", 3.0, 22050, 0.5, 500.0);
    std::string path = RecordingFile("flight.scn");
    Start("MaxSounds=3\nRecordFlight=flight.scn\n",
          "[Sounds]\nSound00=loop.wav\nSound01=once.wav\nSound02=missing.wav\n"
          "[LVars]\nLvar00=engine\nLvar01=starter\nLvar02=gear\n");
    // Frame 0 was the start-up's: the lines below are frames 1 on.
    FrameWith("engine", 2);                                             // 1
    FrameWith("starter", 1);                                            // 2
    std::vector<DsCallRecord> calls = DsCalls();
    int oneShot = 0;
    for (const DsCallRecord& call : calls) {
        if (call.call == DsCall::Play && call.argument == 0) oneShot = call.object;
    }
    ASSERT_NE(0, oneShot);
    ASSERT_EQ(DS_OK, FakeBufferByNumber(oneShot)->Stop());  // its last sample played
    module.Frame();                                                     // 3: the module writes 0
    ASSERT_EQ(0, GetVar("starter"));
    FrameWith("engine", 4);                                             // 4: it writes 2 back, and the volume out
    FrameWith("engine", 6);                                             // 5
    FrameWith("engine", 9);                                             // 6
    FrameWith("gear", 1);                                               // 7: the file is missing: -1 from now on
    Frames(3);                                                          // 8 to 10
    ASSERT_EQ(-1, GetVar("gear"));
    FrameWith("gear", 10);                                              // 11: reset
    FrameWith("KVZGlobals", 2);                                         // 12: mute; it writes 0
    FrameWith("KVZGlobals", 3);                                         // 13
    Frames(2);                                                          // 14, 15
    std::vector<std::string> expected = {
        "at 1 set engine 2", "at 2 set starter 1", "at 4 set engine 4",   "at 5 set engine 6", "at 6 set engine 9",
        "at 7 set gear 1",   "at 11 set gear 10",  "at 12 set KVZGlobals 2", "at 13 set KVZGlobals 3",
        "at 16 stop",        "end 16",
    };
    EXPECT_EQ(expected, StepsOf(Stopped(path)));
}

// Off (missing, 0 or empty) the module opens no file, before its load or
// after; on it opens the recording once. Either way each frame's host calls
// are those of the module without the key: the recording reads what the
// tick reads and asks the host nothing.
struct Setting {
    const char* what;
    const char* key;
    bool on;
};

class RecordFlightSettingTest : public FlightRecordingTest, public ::testing::WithParamInterface<Setting> {
protected:
    // The same flight as a fresh module runs it: its frames' host calls.
    std::vector<std::string> Flight(const std::string& key) {
        Start("MaxSounds=2\n" + key, "[Sounds]\nSound00=a.wav\nSound01=b.wav,-600\n[Volume_Variables]\nLvar01=b_volume\n"
                                     "[Frequency_Variables]\nLvar00=a_rate\n");
        ClearCalls();
        FrameWith(ControlOf(0), 2);
        FrameWith("a_rate", 15000);
        FrameWith(ControlOf(1), 1);
        FrameWith("b_volume", -1200);
        FrameWith("KVZGlobals", 2);
        Frames(RoundFrames * 2);
        std::vector<std::string> calls = VariableCalls();
        module.Stop();
        return calls;
    }
};

TEST_P(RecordFlightSettingTest, OffTheModuleTouchesNoFileAndOnItAsksTheHostNothingMore) {
    const Setting& s = GetParam();
    WriteTone("a.wav", 3.0);
    WriteTone("b.wav", 3.0);
    std::string recording = RecordingFile("flight.scn");
    std::vector<std::string> without = Flight("");

    // The module again, afresh, with the setting.
    module.Unload();
    ResetHost();
    simconnect::Reset();
    ResetFakeDirectSound();
    filecalls::Clear();
    ASSERT_TRUE(module.Load(ModuleFile(), TimerMode::HostClock)) << module.LoadError();
    std::vector<std::string> with = Flight(s.key);
    EXPECT_EQ(without, with) << "the frames' host calls differ";
    size_t opens = 0, looks = 0;
    for (const filecalls::FileCall& call : filecalls::Recorded()) {
        looks += call.path == recording ? 1 : 0;
        if (call.function != "CreateFileA" && call.function != "CreateFileW") continue;
        ++opens;
        EXPECT_EQ(recording, call.path);
    }
    EXPECT_EQ(s.on ? 1u : 0u, opens) << "opened once, or never";
    EXPECT_EQ(opens, looks) << "the recording's file was looked at otherwise";
    if (!s.on) {
        EXPECT_EQ("", ReadWhole(recording));
    } else {
        EXPECT_NE(std::string::npos, ReadWhole(recording).find("set a_rate 15000\n"));
    }
    EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
}

INSTANTIATE_TEST_SUITE_P(Keys, RecordFlightSettingTest,
                         ::testing::Values(Setting{"missing", "", false}, Setting{"0", "RecordFlight=0\n", false},
                                           Setting{"empty", "RecordFlight=\n", false},
                                           Setting{"on", "RecordFlight=flight.scn\n", true}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             return std::string(info.param.on ? "On" : "Off") + "_" + info.param.what;
                         });

// [SECTION] Failures --------------------------------------------------------------

// A file the module cannot open (or will not: it writes over nothing but a
// recording, and only a scenario's name) is one box naming it. The flight
// goes on, and a start of the module (a panel reload) tries it no more.
struct Unopenable {
    const char* what;
    const char* key;     // "RecordFlight=" ...
    const char* holds;   // the box's reason
};

class UnopenableTest : public FlightRecordingTest, public ::testing::WithParamInterface<Unopenable> {};

TEST_P(UnopenableTest, AFileThatCannotBeOpenedIsOneBoxAndTheFlightGoesOn) {
    const Unopenable& u = GetParam();
    WriteTone("loop.wav", 3.0);
    std::string notes = folder.Write("notes.scn", "my own notes\n");
    Start("MaxSounds=1\nRecordFlight=" + std::string(u.key) + "\n", "[Sounds]\nSound00=loop.wav\n");
    ASSERT_EQ(1u, Warnings().size());
    std::string box = Warnings()[0];
    std::string head = "RF - Record Flight Failed\n" + folder.Path(u.key) + "\n";
    EXPECT_EQ(0u, box.find(head)) << box;
    EXPECT_NE(std::string::npos, box.find(u.holds, head.size())) << box;
    EXPECT_GT(box.size(), head.size()) << "no reason given";

    SetVar(ControlOf(0), 2);
    std::vector<DsCallRecord> played = Frame();
    EXPECT_EQ(1u, CountOf(played, DsCall::Play)) << "the flight did not go on";
    module.Stop();
    module.Start();
    module.Install();
    Frames(3);
    EXPECT_EQ(1u, Warnings().size()) << "tried again";
    EXPECT_EQ("my own notes\n", ReadWhole(notes)) << "a file the module did not write was written over";
}

INSTANTIATE_TEST_SUITE_P(Files, UnopenableTest,
                         ::testing::Values(Unopenable{"NoFolder", "no folder\\flight.scn", ""},
                                           Unopenable{"NoScenario", "flight.txt", "must end in .scn"},
                                           Unopenable{"SomeoneElses", "notes.scn", "is no flight recording"}),
                         [](const ::testing::TestParamInfo<Unopenable>& info) { return std::string(info.param.what); });

// 1000 pan and 1000 rate variables of long names (120 characters, near the
// 127 a variable's name takes) moved at every frame fill the file to its cap
// in some 250 frames: the recording stops there in whole lines, says so and
// how long the flight lasted, shows one box and writes no more, and the
// flight goes on.
TEST_F(FlightRecordingTest, TheCapStopsTheRecordingWithOneBox) {
    std::string path = RecordingFile("flight.scn");
    std::string pans = "[Pan_Variables]\n", rates = "[Frequency_Variables]\n";
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        char pan[128], rate[128];
        snprintf(pan, sizeof(pan), "pan_%03d_%0112d", i, 0);
        snprintf(rate, sizeof(rate), "rate_%03d_%0111d", i, 0);
        names.push_back(pan);
        names.push_back(rate);
        std::string key = "Lvar" + (i < 10 ? Index(i) : std::to_string(i));
        pans += key + "=" + pan + "\n";
        rates += key + "=" + rate + "\n";
    }
    KeepHostRecords(false);
    Start("MaxSounds=1000\nRecordFlight=flight.scn\n", pans + rates);
    int frame = 0;
    for (; frame < 400 && Warnings().empty(); ++frame) {
        for (const std::string& name : names) SetVar(name, frame + 1);
        module.Frame();
    }
    ASSERT_EQ(1u, Warnings().size()) << "no box in " << frame << " frames";
    EXPECT_NE(std::string::npos, Warnings()[0].find("reached its limit of 67108864 bytes")) << Warnings()[0];
    std::string text = ReadWhole(path);
    EXPECT_LE(text.size(), CapBytes);
    EXPECT_GT(text.size(), CapBytes - 512 * 1024) << "stopped short of its cap";
    size_t comment = text.rfind("\n# The recording stops at frame ");
    ASSERT_NE(std::string::npos, comment);
    std::vector<std::string> steps = StepsOf(text.substr(comment));
    ASSERT_EQ(1u, steps.size());
    EXPECT_EQ("end " + std::to_string(frame + 1), steps[0]) << "past the tick that filled it";

    for (int more = 0; more < 40; ++more) {
        for (const std::string& name : names) SetVar(name, -more);
        module.Frame();
    }
    module.Stop();
    EXPECT_EQ(text.size(), ReadWhole(path).size()) << "written on after its cap";
    EXPECT_EQ(1u, Warnings().size());
}

// [SECTION] A recording that starts in flight ------------------------------------

// RecordFlight added in flight (LiveReload): the recording's first frame
// sets what the panel had changed (a loop's command, a pan), not what the
// module wrote (the volume the load gives the volume variable, the rate
// the sound's new load gives its rate variable).
TEST_F(FlightRecordingTest, ARecordingStartedInFlightStartsWithTheStateAtItsFirstTick) {
    WriteTone("loop.wav", 3.0);
    std::string path = RecordingFile("flight.scn");
    std::string sounds = "[Sounds]\nSound00=loop.wav,-600\n[LVars]\nLvar00=engine\n[Volume_Variables]\nLvar00=engine_volume\n"
                         "[Pan_Variables]\nLvar00=engine_pan\n[Frequency_Variables]\nLvar00=engine_rate\n";
    Start("MaxSounds=1\nLiveReload=1\n", sounds);
    FrameWith("engine", 2);
    FrameWith("engine_rate", 16000);
    FrameWith("engine_pan", -3000);
    Frames(2);
    ClearVarWrites();
    ASSERT_TRUE(EditFile(folder.Path("sound.ini"), "[Config]\nMaxSounds=1\nLiveReload=1\nRecordFlight=flight.scn\n" + sounds));
    for (int frame = 0; frame < 3 * RoundFrames && VarWrites("engine_volume").empty(); ++frame) module.Frame();
    ASSERT_EQ(std::vector<double>{-600}, VarWrites("engine_volume")) << "not reloaded";
    Frames(2);
    std::vector<std::string> expected = {"at 0 set engine 2", "at 0 set engine_pan -3000", "at 2 stop", "end 2"};
    std::vector<std::string> steps = StepsOf(Stopped(path));
    EXPECT_EQ(expected, steps);
    EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
}
