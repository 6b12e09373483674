// Scenarios of panelhost run: how a file is read (and refused, with file,
// line and what was expected), that the scripts of earlier versions still
// read, that an unmet expectation fails the run naming its line, that sound
// is judged from the render on the run's own timeline, and that a reload
// replays the scenario with an edited INI or WAV file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "busy_cores.h"
#include "captured_sound.h"
#include "gauge_host/panel_host.h"
#include "../scenario_fixture.h"
#include "simconnect/simconnect_server.h"
#include "wav_builder.h"

using namespace panelhost;

namespace {

struct RefusedCase {
    const char* text;
    const char* error;  // the whole message
};

// Each quotes the word it stopped at (or says the line ends there) and what
// would be right in its place, then the line's form.
const RefusedCase REFUSED[] = {
    {"set engine\n", "t.scn:1: expected a number, but the line ends; set NAME VALUE"},
    {"# fine\nset engine loud\n", "t.scn:2: expected a number, not 'loud'; set NAME VALUE"},
    {"set engine 2 now\n", "t.scn:1: expected the line's end after the value, not 'now'; set NAME VALUE"},
    {"frames -3\n", "t.scn:1: expected a count of frames (digits), not '-3'; frames N"},
    {"wait\n", "t.scn:1: expected a time after 'wait', but the line ends; wait TIME (2.5s, 250ms or a number of frames)"},
    {"at 2s set a 1\nat 1s set a 2\n", "t.scn:2: expected a time not before the previous step's (1s is earlier)"},
    {"at soon\n", "t.scn:1: expected a time: 2.5s, 250ms or a frame number (digits, and a decimal point in s or ms; "
                  "no sign, exponent or hexadecimal), not 'soon'"},
    {"expect engine = 2\n",
     "t.scn:1: expected an operator (== != < > <= >=) after 'engine', not '=' (== compares for equality); "
     "expect NAME OP VALUE [within TOLERANCE] [from TIME to TIME]"},
    {"expect engine => 2\n",
     "t.scn:1: expected an operator (== != < > <= >=) after 'engine', not '=>'; "
     "expect NAME OP VALUE [within TOLERANCE] [from TIME to TIME]"},
    {"expect engine == two\n",
     "t.scn:1: expected a number after '==', not 'two'; expect NAME OP VALUE [within TOLERANCE] [from TIME to TIME]"},
    {"expect engine == 2 within\n",
     "t.scn:1: expected a tolerance (a number, 0 or more) after 'within', but the line ends; "
     "expect NAME OP VALUE [within TOLERANCE] [from TIME to TIME]"},
    {"expect engine == 2 from 1s until 2s\n",
     "t.scn:1: expected 'to' after 'from 1s', not 'until'; expect NAME OP VALUE [within TOLERANCE] [from TIME to TIME]"},
    {"expect engine == 2 at 1s\n",
     "t.scn:1: expected 'within TOLERANCE', 'from TIME to TIME' or the line's end, not 'at'; "
     "expect NAME OP VALUE [within TOLERANCE] [from TIME to TIME]"},
    {"expect\n",
     "t.scn:1: expected what to expect: a variable, simvar, box, no box, notice, sound, silence, playing, looping, "
     "stopped, level or rate, but the line ends; expect NAME OP VALUE [within TOLERANCE] [from TIME to TIME]"},
    {"expect box Config\n", "t.scn:1: expected a text in double quotes after 'box', not 'Config'; expect box \"TEXT\""},
    {"expect box \"Config\" twice\n",
     "t.scn:1: expected the line's end after the closing quote, not 'twice'; expect box \"TEXT\""},
    {"expect sound from 2s to 1s\n", "t.scn:1: expected a span whose end comes after its start"},
    {"expect silence 1s 2s\n",
     "t.scn:1: expected left, right or 'from TIME to TIME', not '1s'; expect sound|silence [left|right] from TIME to TIME"},
    {"expect silence left 1s 2s\n",
     "t.scn:1: expected 'from TIME to TIME', not '1s'; expect sound|silence [left|right] from TIME to TIME"},
    {"pause maybe\n", "t.scn:1: expected on or off, not 'maybe'; pause on|off"},
    {"key\n", "t.scn:1: expected a key: a number, 0x... or a KEY_ name, but the line ends; key ID [VALUE]"},
    {"restart now\n", "t.scn:1: expected nothing after 'restart', not 'now'"},
    {"frames 2\nmodule x.gau\n", "t.scn:2: expected 'module' before the first step: it sets up the run"},
    {"host 10.0\n", "t.scn:1: expected host A.B.C.D (four numbers)"},
    {"rate 0\n", "t.scn:1: expected rate HZ (frames a second, 1 to 1000)"},
    {"aircraft flaps 2\n", "t.scn:1: expected g, battery or fuel-selector, not 'flaps'; aircraft g|battery|fuel-selector VALUE"},
    {"fly\n", "t.scn:1: expected a step (set, key, pause, simvar, aircraft, simevent, sysevent, simquit, autostart, "
              "stop, start, restart, expect, print, frames, wait, at, end) or a setting, not 'fly'"},
    {"simquit now\n", "t.scn:1: expected nothing after 'simquit', not 'now'"},
    {"set engine infinity\n", "t.scn:1: expected a number, not 'infinity'; set NAME VALUE"},
    {"set \"Old Volume Control 1\n",
     "t.scn:1: expected a name in quotes that ends with a quote, not '\"Old'; set NAME VALUE"},
    {"set \"Old Volume Control\" 1 2\n", "t.scn:1: expected the line's end after the value, not '2'; set NAME VALUE"},
};

TEST(ScenarioParseTest, ABrokenLineIsRefusedWithFileLineAndWhatWasExpected) {
    for (const RefusedCase& c : REFUSED) {
        std::string error;
        Scenario scenario;
        EXPECT_FALSE(ParseScenarioText(c.text, "t.scn", "", &scenario, &error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
    }
}

TEST(ScenarioParseTest, StepsArePlacedAtTheirFramesAndTheRunCoversEverySpan) {
    std::string error;
    Scenario s = ParseAlone("module kx4_sound.gau\nini sound.ini\nrate 20\nhost 9.1.0.30612\nsimconnect off\n"
                       "at 0.5s set a 1\nset b 2\nwait 250ms\nkey KEY_SOUND_OFF\nat 30 expect a == 1 within 0.1\n"
                       "expect sound right from 2s to 3s\n",
                       &error);
    ASSERT_EQ("", error);
    EXPECT_EQ("Z:\\aircraft\\sound.ini", s.params);
    EXPECT_EQ("9.1.0.30612", s.host);
    EXPECT_EQ(SimConnectSetting::Off, s.simConnect);
    EXPECT_DOUBLE_EQ(50.0, s.frameMs);
    ASSERT_EQ(5u, s.steps.size());
    int frames[] = {10, 10, 15, 30, 30};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(frames[i], s.steps[i].frame) << s.steps[i].text;
    EXPECT_EQ(0x1020Fu, s.steps[2].id);
    EXPECT_EQ(CHANNEL_RIGHT, s.steps[4].channel);
    EXPECT_EQ(60, s.endFrame) << "the run lasts to the end of the last span";
    EXPECT_EQ(11, s.steps[4].line);
}

// What a recorded flight writes: a panel variable whose name holds spaces,
// values no decimal number says (a gauge's division by zero), the
// simulator's quit.
TEST(ScenarioParseTest, ARecordingsStepsRead) {
    std::string error;
    Scenario s = ParseAlone("at 3 set \"Old Volume Control\" 1\nset a nan\nset b -inf\nset c inf\nat 5 simquit\n", &error);
    ASSERT_EQ("", error);
    ASSERT_EQ(5u, s.steps.size());
    EXPECT_EQ("Old Volume Control", s.steps[0].name);
    EXPECT_EQ(1.0, s.steps[0].value);
    EXPECT_TRUE(s.steps[1].value != s.steps[1].value) << "nan";
    EXPECT_TRUE(s.steps[2].value < -1.7976931348623157e308) << "-inf";
    EXPECT_TRUE(s.steps[3].value > 1.7976931348623157e308) << "inf";
    EXPECT_EQ(StepKind::SimQuit, s.steps[4].kind);
    EXPECT_EQ(5, s.steps[4].frame);
}

TEST(ScenarioParseTest, AScriptOfEarlierVersionsStillReads) {
    std::string error;
    Scenario s = ParseAlone("# old\nframes 10\nprint\nset demo_engine 2\nkey 0x10010 1\npause on\n"
                       "simvar ELECTRICAL BATTERY VOLTAGE 17.5\nsimevent ENGINE_AUTO_START 0\nsysevent Pause 1\n"
                       "frames 5\npause off\n",
                       &error);
    ASSERT_EQ("", error);
    ASSERT_EQ(8u, s.steps.size());
    EXPECT_EQ("ELECTRICAL BATTERY VOLTAGE", s.steps[4].name);
    EXPECT_DOUBLE_EQ(17.5, s.steps[4].value);
    EXPECT_EQ(15, s.steps[7].frame);
    EXPECT_EQ(15, s.endFrame);
}

// The real module flying scenarios of the test's own, quietly: one sound,
// a 1 s tone, on the control variable "engine".
class ScenarioRunTest : public ScenarioFixture {
protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        keepAll = true;  // the samples and the writes compared below
        WriteTone(0.5);
        WriteIni(0);
    }
    void WriteTone(double amplitude) {
        folder.Write("tone.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 22050, 1000, amplitude)));
    }
    void WriteIni(int volume) {
        folder.Write("sound.ini", "[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav," + std::to_string(volume) +
                                      "\n[LVars]\nLvar00=engine\n");
    }
    // Every panel variable the run made, with every value written to it.
    static std::vector<std::pair<std::string, std::vector<double>>> Written() {
        std::vector<std::pair<std::string, std::vector<double>>> written;
        for (const std::string& name : VarNames()) written.push_back({name, VarWrites(name)});
        return written;
    }
};

TEST_F(ScenarioRunTest, UnmetExpectationsFailTheRunNamingTheirLines) {
    RunResult result = Fly("clock host\n"                     // line 3
                           "at 2 set engine 2\n"              // 4
                           "at 6 expect engine == 2\n"        // 5: met, the loop plays
                           "expect engine == 7\n"             // 6
                           "expect engine < 3\n"              // 7: met
                           "expect box \"no such box\"\n"     // 8
                           "expect nothing_here > 0\n");      // 9
    ASSERT_EQ(1u, result.replays.size()) << result.error;
    const std::vector<std::string> failures = FailureTexts(result.replays[0]);
    EXPECT_EQ(1, result.exitCode);
    ASSERT_EQ(3u, failures.size());
    EXPECT_EQ("s.scn:6: expect engine == 7: engine is 2 (at 0.33 s, frame 6)", failures[0]);
    EXPECT_EQ("s.scn:8: expect box \"no such box\": no box was shown (at 0.33 s, frame 6)", failures[1]);
    EXPECT_EQ("s.scn:9: expect nothing_here > 0: there is no panel variable nothing_here (at 0.33 s, frame 6)",
              failures[2]);
}

TEST_F(ScenarioRunTest, MetExpectationsPassTheRun) {
    RunResult result = Fly("clock host\nat 2 set engine 2\nat 6 expect engine == 2\nexpect no box\n"
                           "set engine 0\nat 9 expect engine == 0\n");
    EXPECT_EQ(0, result.exitCode) << (result.replays.empty() ? result.error : "");
    ASSERT_EQ(1u, result.replays.size());
    EXPECT_TRUE(FailureTexts(result.replays[0]).empty());
}

// A restart is the module's stop and start: it loads its configuration
// again, which sets every control variable to 0; a stop alone leaves the
// variables as they were.
TEST_F(ScenarioRunTest, StopAndRestartRunTheModulesRoutines) {
    RunResult restarted = Fly("clock host\nat 3 set engine 2\nat 6 expect engine == 2\nrestart\n"
                              "at 10 expect engine == 0\n");
    ASSERT_EQ(1u, restarted.replays.size()) << restarted.error;
    EXPECT_TRUE(FailureTexts(restarted.replays[0]).empty()) << FailureTexts(restarted.replays[0])[0];
    RunResult stopped = Fly("clock host\nat 3 set engine 2\nat 6 stop\nat 10 expect engine == 2\n");
    ASSERT_EQ(1u, stopped.replays.size()) << stopped.error;
    EXPECT_TRUE(FailureTexts(stopped.replays[0]).empty()) << FailureTexts(stopped.replays[0])[0];
}

// The run's warm-up lets the module's timer tick before frame 0, as the
// simulator's does while a panel loads: the module has read its
// configuration (and written 0 to every control variable) by then, so a
// command at 0 s plays from frame 0. With no tick before it (--warmup-ms
// under one timer interval) and after a restart, the module's first update
// reads the configuration and overwrites a command of that frame; one a
// frame later plays.
TEST_F(ScenarioRunTest, ACommandPlaysFromTheFrameTheModuleHasReadItsConfigurationBy) {
    const struct {
        const char* text;  // from line 3
        int warmupMs;
        bool plays;        // from 0.2 s, where its span begins
    } cases[] = {
        {"at 0s set engine 2\n", RunOptions().warmupMs, true},
        {"at 0s set engine 2\n", 55, true},  // one tick of the module's 55 ms timer
        {"at 0s set engine 2\n", 0, false},
        {"at 1 set engine 2\n", 0, true},
        {"at 4 restart\nset engine 2\n", RunOptions().warmupMs, false},
        {"at 4 restart\nat 5 set engine 2\n", RunOptions().warmupMs, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + std::string(", warm-up ") + std::to_string(c.warmupMs) + " ms");
        RunOptions options = Quick();
        options.warmupMs = c.warmupMs;
        RunResult result = Fly(std::string("clock host\n") + c.text + "expect looping engine from 0.3s to 0.6s\n", options);
        ASSERT_EQ(1u, result.replays.size()) << result.error;
        ASSERT_EQ(1u, result.replays[0].expectations.size());
        EXPECT_EQ(c.plays, result.replays[0].expectations[0].met) << result.replays[0].expectations[0].found;
    }
}

// "simconnect off" is a simulator without SimConnect: a module of either
// width finds no SimConnect.dll to open (the 64-bit module looks beside
// itself, where the test's own SimConnect.dll lies).
TEST_F(ScenarioRunTest, SimConnectOffHidesItWhereverTheModuleLooks) {
    const struct {
        const char* line;
        int connected;
    } cases[] = {{"", 1}, {"simconnect on\n", 1}, {"simconnect off\n", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        RunResult result = Fly(std::string("clock host\n") + c.line + "at 4 expect SimConnected == " +
                               std::to_string(c.connected) + "\n");
        ASSERT_EQ(1u, result.replays.size()) << result.error;
        EXPECT_TRUE(FailureTexts(result.replays[0]).empty()) << FailureTexts(result.replays[0])[0];
        EXPECT_EQ(c.connected == 1, simconnect::CountCalls("SimConnect_Open") > 0) << "opened only when it is there";
    }
}

// A module that is not there or cannot run in this program is refused with
// exit 2 before any of it runs: the places looked, or which program to use.
TEST_F(ScenarioRunTest, AModuleThatCannotRunHereIsRefusedWithWhatWouldHelp) {
    bool wide = sizeof(void*) == 8;
    std::string other = BinPath(wide ? "..\\..\\i686\\bin\\kx4_sound.gau" : "..\\..\\x86_64\\bin\\kx4_sound.gau");
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(other.c_str())) << "both widths are built: " << other;
    const struct {
        std::string module;
        std::string error;  // its beginning
    } cases[] = {
        {"nothere.gau", "no module nothere.gau: looked for\n  " + folder.Path("nothere.gau") + "\n  " +
                            BinPath("nothere.gau") + "\n  "},
        {other, other + (wide ? " is a 32-bit module, for a 32-bit simulator: this panelhost is 64-bit; run it with "
                              : " is a 64-bit module, for a 64-bit simulator: this panelhost is 32-bit; run it with ")},
        {"sound.ini", folder.Path("sound.ini") + " is not a Windows module (no PE header of either width)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        Scenario scenario;
        std::string error;
        ASSERT_TRUE(ParseScenarioText("module " + c.module + "\nat 4 expect SimConnected == 1\n", "s.scn",
                                      folder.Root() + "\\", &scenario, &error))
            << error;
        ClearCalls();
        RunResult result = RunScenario(scenario, Quick());
        EXPECT_EQ(2, result.exitCode);
        EXPECT_EQ(0u, result.error.find(c.error)) << result.error;
        EXPECT_TRUE(result.replays.empty());
        EXPECT_TRUE(Calls().empty()) << "nothing of it ran";
    }
}

// The render's timeline is the scenario's: the loop started by a write at
// frame 5 sounds from 0.05 s, not a moment before or after, and a span that
// holds it is judged as sound, one that holds none as silence.
TEST_F(ScenarioRunTest, SoundExpectationsAreJudgedFromTheRenderOnTheScenariosTimeline) {
    RunResult result = Fly("rate 100\nclock host\nat 5 set engine 2\n"   // lines 3-5
                           "expect silence from 0s to 0.05s\n"              // 6: met
                           "expect sound from 0.05s to 0.1s\n"              // 7: met
                           "expect sound left from 0.3s to 0.5s\n"          // 8: met
                           "expect silence from 0.3s to 0.5s\n"             // 9
                           "expect silence from 0.04s to 0.06s\nat 1s\n");  // 10
    ASSERT_EQ(1u, result.replays.size()) << result.error;
    const Replay& replay = result.replays[0];
    const std::vector<std::string> failures = FailureTexts(replay);
    ASSERT_EQ(2u, failures.size());
    EXPECT_EQ("s.scn:9: expect silence from 0.3s to 0.5s: 20 of 20 windows of 10 ms louder than -40 dBFS "
              "(loudest -9.0 dBFS; the first loud at 0.30 s)", failures[0]);
    EXPECT_EQ(0u, failures[1].find("s.scn:10: expect silence from 0.04s to 0.06s: 1 of 2 windows"))
        << failures[1];

    ASSERT_EQ(48000, replay.soundRateHz) << "the device's rate, whatever the module's primary format";
    ASSERT_EQ(2, replay.soundChannels);
    int64_t firstSound = 0;
    while (firstSound < static_cast<int64_t>(replay.sound.size()) / 2 && replay.sound[2 * firstSound] == 0) ++firstSound;
    // The tone starts at frame 5's time, 0.05 s: render frame 2400. Its first
    // sample is 0, and the band-limited filter's sum around it rounds to 0 too.
    EXPECT_EQ(2400 + 1, firstSound);
}

// A variable's writes as a panel sees them: each value the module wrote,
// not how often it wrote the same one again. On the real clock the module's
// own timer writes its status on every tick as well as every frame, and a
// busy machine may tick it once more or less between two frames.
std::vector<double> ValuesWritten(const std::vector<double>& writes) {
    std::vector<double> values;
    for (double w : writes) {
        if (values.empty() || values.back() != w) values.push_back(w);
    }
    return values;
}

// Each variable's values, in order: a difference names the variable, its
// first differing value and both counts (the whole lists are long).
void ExpectSameWrites(const std::vector<std::pair<std::string, std::vector<double>>>& expected,
                      const std::vector<std::pair<std::string, std::vector<double>>>& actual) {
    ASSERT_EQ(expected.size(), actual.size()) << "the variables made";
    for (size_t v = 0; v < expected.size(); ++v) {
        const std::vector<double> want = ValuesWritten(expected[v].second);
        const std::vector<double> got = ValuesWritten(actual[v].second);
        EXPECT_EQ(expected[v].first, actual[v].first);
        size_t at = 0;
        while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
        if (at == want.size() && at == got.size()) continue;
        ADD_FAILURE() << expected[v].first << ": " << want.size() << " values written against " << got.size()
                      << "; the first to differ is value " << at << " ("
                      << (at < want.size() ? std::to_string(want[at]) : "none") << " against "
                      << (at < got.size() ? std::to_string(got[at]) : "none") << ")";
    }
}

// The same scenario gives the same variables and the same sound to the
// sample whether the machine is idle or every core is busy, and whether a
// sound device is fed or there is none.
TEST_F(ScenarioRunTest, ARunIsTheSameOnABusyMachineAndWithOrWithoutADevice) {
    // The real clock, and a warm-up on the module's own timer.
    // The one-shot of 1 s started at 0.04 s has ended by 1.12 s (frame 56).
    std::string text = "rate 50\nat 2 set engine 1\nat 50 expect engine == 1\nat 56 expect engine == 0\n"
                       "at 60 set engine 2\nat 80 set engine 0\nat 90\n";
    RunOptions options = Quick();
    options.warmupMs = 300;
    RunResult idle = Fly(text, options);
    auto idleWrites = Written();
    ASSERT_EQ(1u, idle.replays.size()) << idle.error;
    EXPECT_TRUE(FailureTexts(idle.replays[0]).empty()) << FailureTexts(idle.replays[0])[0];
    EXPECT_FALSE(idle.heard);

    const char* names[] = {"busy", "with a device"};
    RunResult others[2];
    std::vector<std::pair<std::string, std::vector<double>>> otherWrites[2];
    {
        BusyCores busy(16);
        others[0] = Fly(text, options);
        otherWrites[0] = Written();
    }
    options.noDevice = false;
    others[1] = Fly(text, options);
    otherWrites[1] = Written();
    EXPECT_TRUE(others[1].heard) << "tools/wine_run.sh gives Wine a device";

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_EQ(1u, others[i].replays.size()) << others[i].error;
        EXPECT_EQ(FailureTexts(idle.replays[0]), FailureTexts(others[i].replays[0]));
        EXPECT_EQ(idle.replays[0].frames, others[i].replays[0].frames);
        EXPECT_TRUE(idle.replays[0].sound == others[i].replays[0].sound) << "the same samples";
        ExpectSameWrites(idleWrites, otherWrites[i]);
    }
}

// The simulator tells its sound switch and its pause both ways, to the key
// handlers and clock and to SimConnect clients: a module gives the same
// render and the same variables frame by frame whether it listens through
// SimConnect or not, and a sound switched by key or by system event is the
// same switch. What differs is the module's own doing: without SimConnect it
// reads the pause off the clock after publishing FSSimIsPaused, which so
// shows each change a frame later, and the sound key it raises at its load
// writes FSSoundIsOn at once, a frame before its first tick publishes it.
TEST_F(ScenarioRunTest, OneScenarioGivesOneResultWithAndWithoutSimConnect) {
    typedef std::map<std::string, std::vector<double>> Trace;  // each variable, a value a frame
    struct Way {
        const char* simconnect;
        const char* off;
        const char* on;
        Trace trace;
        RunResult result;
    } ways[] = {
        {"on", "key KEY_SOUND_OFF", "key KEY_SOUND_ON"},
        {"on", "sysevent Sound 0", "sysevent Sound 1"},
        {"off", "key KEY_SOUND_OFF", "key KEY_SOUND_ON"},
        {"off", "sysevent Sound 0", "sysevent Sound 1"},
    };
    for (Way& way : ways) {
        RunOptions options = Quick();
        options.beforeFrame = [&way](int, int) {
            for (const std::string& name : VarNames()) way.trace[name].push_back(GetVar(name));
        };
        std::string connected = way.simconnect == std::string("on") ? "1" : "0";
        way.result = Fly(std::string("clock host\nrate 20\nsimconnect ") + way.simconnect +
                             "\nat 2 set engine 2\n"
                             "at 20 " + way.off + "\nat 30 " + way.on + "\n"
                             "at 40 pause on\nat 50 pause off\nat 60 sysevent Pause 1\nat 70 sysevent Pause 0\n"
                             "at 80 expect SimConnected == " + connected + "\n"
                             "expect sound from 0.2s to 1s\nexpect silence from 1.05s to 1.5s\n"
                             "expect sound from 1.55s to 2s\nexpect silence from 2.05s to 2.5s\n"
                             "expect sound from 2.55s to 3s\nexpect silence from 3.05s to 3.5s\n"
                             "expect sound from 3.55s to 4s\n",
                         options);
        SCOPED_TRACE(std::string(way.simconnect) + ", " + way.off);
        ASSERT_EQ(1u, way.result.replays.size()) << way.result.error;
        EXPECT_TRUE(FailureTexts(way.result.replays[0]).empty()) << FailureTexts(way.result.replays[0])[0];
    }
    const Way& first = ways[0];
    for (const Way& way : ways) {
        SCOPED_TRACE(std::string(way.simconnect) + ", " + way.off);
        EXPECT_TRUE(first.result.replays[0].sound == way.result.replays[0].sound) << "the same samples";
        ASSERT_EQ(first.trace.size(), way.trace.size());
        for (const auto& variable : first.trace) {
            const std::vector<double>& values = way.trace.at(variable.first);
            if (variable.first == "SimConnected") continue;
            std::vector<double> expected = variable.second;
            bool keys = way.simconnect == std::string("off");
            if (keys && variable.first == "FSSimIsPaused") {
                expected.insert(expected.begin(), values.front());  // a frame later
                expected.pop_back();
            }
            if (keys && variable.first == "FSSoundIsOn") {
                ASSERT_EQ(0.0, expected.at(1)) << "not yet published";
                expected[1] = 1;  // the load's sound key
            }
            EXPECT_EQ(expected, values) << variable.first;
        }
    }
}

// A reload replays the scenario with the edited file: the loop's rendered
// level follows the INI's volume, then the WAV's amplitude.
class ReloadTest : public ScenarioRunTest,
                   public ::testing::WithParamInterface<bool> {};

TEST_P(ReloadTest, AnEditWhileRunningIsHeardInTheReplay) {
    bool editWave = GetParam();
    RunOptions options = Quick();
    options.reload = true;
    options.maxReplays = 2;
    int edits = 0;
    options.beforeFrame = [&](int replay, int frame) {
        if (replay != 1 || frame != 20) return;
        ++edits;
        if (editWave) WriteTone(0.05);
        else WriteIni(-2000);  // a tenth of the amplitude
    };
    RunResult result = Fly("clock host\nrate 100\nat 5 set engine 2\nat 40 expect engine == 2\n", options);
    ASSERT_EQ(1, edits);
    ASSERT_EQ(2u, result.replays.size()) << result.error;
    EXPECT_TRUE(result.replays[0].interrupted);
    EXPECT_FALSE(result.replays[1].interrupted);
    EXPECT_EQ(0, result.exitCode);
    Heard heard[2];
    for (int i = 0; i < 2; ++i) heard[i] = Listen(AsFloats(result.replays[i].sound), result.replays[i].soundRateHz);
    ASSERT_GE(heard[1].end - heard[1].start, result.replays[1].soundRateHz / 10) << "the replay was heard";
    EXPECT_GT(heard[0].rms[0], 0.2);
    EXPECT_NEAR(0.1, heard[1].rms[0] / heard[0].rms[0], 0.01) << heard[0].rms[0] << " then " << heard[1].rms[0];
}

INSTANTIATE_TEST_SUITE_P(IniOrWave, ReloadTest, ::testing::Values(false, true));

}  // namespace
