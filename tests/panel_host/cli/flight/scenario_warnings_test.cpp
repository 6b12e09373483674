// The warnings of a run: a SimConnect step while the module has no
// connection (unless the scenario said `simconnect off`), a `set` of a
// variable the module never registered, checked or read (with the INI's
// closest variable), a key no handler took, a setting naming a file that is
// not there. Each is said once a kind and subject with its line; they leave
// the exit status alone unless the run is strict; the demo flight has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../scenario_fixture.h"
#include "wav_builder.h"

using namespace panelhost;

namespace {

class WarningTest : public ScenarioFixture {
protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        folder.Write("tone.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 2205, 1000, 0.5)));
        folder.Write("sound.ini", "[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav\n[LVars]\nLvar00=engine\n"
                                  "[Volume_Variables]\nLvar00=engine_volume\n");
    }
    // The warnings of one flight on the host's clock, 20 frames a second.
    std::vector<RunWarning> WarningsOf(const std::string& text) {
        RunResult result = Fly("rate 20\nclock host\n" + text + "at 1s\n");
        EXPECT_EQ(1u, result.replays.size()) << result.error;
        return result.replays.empty() ? std::vector<RunWarning>() : result.replays[0].warnings;
    }
};

struct WarningCase {
    const char* text;     // from line 5 on
    const char* kind;     // the one warning it gives; null: none
    int line;
    const char* holds;    // in its text
};

// The module opens SimConnect at its first update (frame 0), so a SimConnect
// step before it reaches no client; the module listens to keys only
// without SimConnect.
const WarningCase CASES[] = {
    {"sysevent View 1\n", "simconnect", 5,
     "sysevent View 1: no SimConnect client hears it: the module has not opened SimConnect at 0.00 s (frame 0)"},
    {"autostart\n", "simconnect", 5, "autostart: no SimConnect client hears it"},
    {"at 5 sysevent View 1\n", nullptr, 0, ""},
    {"at 5 sysevent Sond 1\n", "simconnect", 5,
     "sysevent Sond 1: no SimConnect client subscribed to \"Sond\" (the module subscribed to Pause, Sound, View, "
     "SimStart, SimStop)"},
    {"simconnect off\nsysevent View 1\n", nullptr, 0, ""},
    {"at 2 set enginee 2\n", "variable", 5,
     "set enginee: the module never registered, checked or read enginee during the run, so the write reached "
     "nothing; the INI's closest variable is engine"},
    {"at 2 set ENGINE_volume -500\n", nullptr, 0, ""},  // variables are named in any case
    {"at 2 set engine 2\n", nullptr, 0, ""},
    {"at 2 key 0x12345 1\n", "key", 5,
     "key 0x12345: no handler took it (the module has no key handler registered; it listens to SimConnect, "
     "which was not told of this key)"},
    {"simconnect off\nat 2 key 0x12345 1\n", "key", 6,
     "key 0x12345: no handler took it (the module's key handlers did nothing with it)"},
    {"simconnect off\nat 2 key KEY_SOUND_OFF\n", nullptr, 0, ""},  // the module's handler takes it
    {"at 2 key KEY_SOUND_OFF\n", nullptr, 0, ""},      // the simulator tells its SimConnect clients
    {"at 5 sysevent Sound 0\n", nullptr, 0, ""},
    {"at 2 key KEY_FUEL_SELECTOR_SET 2\n", nullptr, 0, ""},        // the simulator itself takes it
    // The simulator's quit ends its SimConnect connections: what comes after reaches nobody.
    {"simquit\n", "simconnect", 5, "simquit: no SimConnect client hears it: the module has not opened SimConnect"},
    {"at 5 simquit\n", nullptr, 0, ""},
    {"at 5 simquit\nat 6 sysevent View 1\n", "simconnect", 6,
     "sysevent View 1: no SimConnect client hears it: the simulator ended its SimConnect connections (simquit) at "
     "0.30 s (frame 6)"},
    // The simulator's switches are on or off: a recorded number of another kind is heard as the switch's.
    {"at 5 sysevent Pause 7\n", "simconnect", 5,
     "sysevent Pause 7: the simulator's pause is on or off, and SimConnect clients hear \"Pause\" 1, not 7"},
    {"at 5 sysevent Sound 6\n", "simconnect", 5,
     "sysevent Sound 6: the simulator's sound is on or off, and SimConnect clients hear \"Sound\" 0, not 6"},
    {"at 5 sysevent Pause 1\n", nullptr, 0, ""},
};

TEST_F(WarningTest, EachStepThatReachesNobodyIsWarnedOfWithItsLine) {
    for (const WarningCase& c : CASES) {
        SCOPED_TRACE(c.text);
        std::vector<RunWarning> warnings = WarningsOf(c.text);
        if (c.kind == nullptr) {
            EXPECT_TRUE(warnings.empty()) << WarningText(warnings[0]);
            continue;
        }
        ASSERT_EQ(1u, warnings.size());
        EXPECT_EQ(c.kind, warnings[0].kind);
        EXPECT_EQ(c.line, warnings[0].line);
        EXPECT_TRUE(warnings[0].moment);
        EXPECT_EQ(0u, WarningText(warnings[0]).find("s.scn:" + std::to_string(c.line) + ": warning: " + c.holds))
            << WarningText(warnings[0]);
    }
}

TEST_F(WarningTest, ASettingNamingAFileThatIsNotThereIsWarnedOf) {
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenarioText("module " + BinPath("kx4_sound.gau") + "\nini nothere.ini\nclock host\nat 3\n", "s.scn",
                                  folder.Root() + "\\", &scenario, &error)) << error;
    RunResult missingIni = RunScenario(scenario, Quick());
    ASSERT_EQ(1u, missingIni.replays.size()) << missingIni.error;
    ASSERT_EQ(1u, missingIni.replays[0].warnings.size());
    const RunWarning& ini = missingIni.replays[0].warnings[0];
    EXPECT_EQ("file", ini.kind);
    EXPECT_FALSE(ini.moment);
    EXPECT_EQ("s.scn:2: warning: ini nothere.ini: " + folder.Path("nothere.ini") +
                  " is not there; the module finds no configuration and takes its defaults",
              WarningText(ini));

    // A parameter text naming an INI file, and a module line the command line's module stands in for.
    scenario = Scenario();
    ASSERT_TRUE(ParseScenarioText("module kx4_sund.gau\nparams " + folder.Path("gone.ini") + "\nclock host\nat 3\n",
                                  "s.scn", folder.Root() + "\\", &scenario, &error)) << error;
    RunOptions options = Quick();
    options.module = BinPath("kx4_sound.gau");
    RunResult others = RunScenario(scenario, options);
    ASSERT_EQ(1u, others.replays.size()) << others.error;
    const std::vector<RunWarning>& warnings = others.replays[0].warnings;
    ASSERT_EQ(2u, warnings.size());
    EXPECT_EQ(0u, WarningText(warnings[0]).find("s.scn:1: warning: module kx4_sund.gau: not there (looked beside the "
                                                "scenario and beside panelhost); the command line's "))
        << WarningText(warnings[0]);
    EXPECT_EQ("s.scn:2: warning: params " + folder.Path("gone.ini") + ": " + folder.Path("gone.ini") +
                  " is not there; the module finds no configuration and takes its defaults",
              WarningText(warnings[1]));
}

// A watched name nothing made has nothing to show: said with its line,
// and a watch of a variable the module made is none.
TEST_F(WarningTest, AWatchOfAVariableNothingMadeIsWarnedOf) {
    std::vector<RunWarning> warnings = WarningsOf("watch engine enigne\n");
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ("variable", warnings[0].kind);
    EXPECT_EQ(5, warnings[0].line);
    EXPECT_FALSE(warnings[0].moment) << "a setting, not a step";
    EXPECT_EQ("s.scn:5: warning: watch enigne: no variable of that name was made during the run, by the module "
              "or the scenario, so there is nothing to watch; the INI's closest variable is engine",
              WarningText(warnings[0]));
}

// A warning is said once a kind and subject: the same variable on three
// lines is one warning naming the others; another variable is another.
TEST_F(WarningTest, EachKindAndSubjectIsWarnedOfOnce) {
    std::vector<RunWarning> warnings =
        WarningsOf("at 2 set enginee 1\n"     // 5
                   "at 3 set enginee 2\n"     // 6
                   "set engine_volum -100\n"  // 7
                   "at 4 set Enginee 0\n"     // 8
                   "sysevent View 1\n"        // 9: connected by now
                   "at 0.5s key 0x100 1\n"    // 10
                   "key 0x100 2\n"            // 11
                   "key 0x101 2\n");          // 12
    ASSERT_EQ(4u, warnings.size());
    EXPECT_EQ("key", warnings[0].kind);
    EXPECT_EQ(10, warnings[0].line);
    EXPECT_EQ(std::vector<int>({11}), warnings[0].alsoLines);
    EXPECT_EQ(12, warnings[1].line);
    EXPECT_EQ("variable", warnings[2].kind);
    EXPECT_EQ(5, warnings[2].line);
    EXPECT_EQ(std::vector<int>({6, 8}), warnings[2].alsoLines);
    EXPECT_NE(std::string::npos, WarningText(warnings[2]).find("(also lines 6, 8)"));
    EXPECT_EQ(7, warnings[3].line);
    EXPECT_NE(std::string::npos, warnings[3].text.find("the INI's closest variable is engine_volume"));
}

TEST_F(WarningTest, WarningsLeaveTheExitStatusAloneUnlessTheRunIsStrict) {
    const char* text = "rate 20\nclock host\nat 2 set enginee 2\nat 5 expect engine == 0\n";
    RunResult lenient = Fly(text);
    ASSERT_EQ(1u, lenient.replays.size());
    EXPECT_EQ(1u, lenient.replays[0].warnings.size());
    EXPECT_EQ(0, lenient.exitCode);
    RunOptions strict = Quick();
    strict.strict = true;
    EXPECT_EQ(1, Fly(text, strict).exitCode);
    EXPECT_EQ(0, Fly("rate 20\nclock host\nat 2 set engine 2\nat 5 expect engine == 2\n", strict).exitCode)
        << "a strict run without warnings passes";
}

// The demo aircraft's flight, as ./run demo flies it (its module beside
// panelhost, here beside the test), warns of nothing and meets everything.
class DemoFlightTest : public ScenarioFixture {};

TEST_F(DemoFlightTest, TheDemoFlightHasNoWarning) {
    Scenario scenario;
    std::string error;
    std::string file = std::string("Z:") + KX4_SOURCE_DIR + "/examples/demo_aircraft/flight.scn";
    ASSERT_TRUE(ParseScenarioFile(file, &scenario, &error)) << error;
    scenario.hostClock = true;
    RunOptions options = Quick();
    options.warmupMs = RunOptions().warmupMs;  // as panelhost run warms the module up
    RunResult result = RunScenario(scenario, options);
    ASSERT_EQ(1u, result.replays.size()) << result.error;
    const Replay& replay = result.replays[0];
    for (const RunWarning& warning : replay.warnings) ADD_FAILURE() << WarningText(warning);
    for (const std::string& failure : FailureTexts(replay)) ADD_FAILURE() << failure;
    EXPECT_EQ(0, result.exitCode);
    EXPECT_GT(replay.expectations.size(), 30u);
}

}  // namespace
