// The warnings of a run: a SimConnect step while the module has no
// connection (unless the scenario said `simconnect off`), a `set` of a
// variable the module never registered, checked or read (with the INI's
// closest variable), a key no handler took, a module line naming a file that
// is not there (a configuration that is not there refuses the run). Each is
// said once a kind and subject with its line; they leave the exit status
// alone unless the run is strict; the demo flight has none.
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

// A configuration that is not there is no warning but the run's refusal,
// naming where the module would look (it would fly its default one), and a
// module that took its default configuration though one was named fails the
// run the same way; a module line whose file is not there while the command
// line's module runs instead stays a warning.
TEST_F(WarningTest, AMissingConfigurationRefusesTheRunAMissingModuleLineIsWarnedOf) {
    const std::string module = BinPath("kx4_sound.gau");
    const std::string moduleFolder = module.substr(0, module.find_last_of('\\') + 1);
    const struct {
        std::string setting;
        std::string lookedFor;
    } missing[] = {
        {"ini nothere.ini", folder.Path("nothere.ini")},
        {"ini sub\\..\\nothere.ini", folder.Path("nothere.ini")},
        {"params " + folder.Path("gone.ini"), folder.Path("gone.ini")},
        {"params gone.ini", moduleFolder + "gone.ini"},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(c.setting);
        Scenario scenario;
        std::string error;
        ASSERT_TRUE(ParseScenarioText("module " + module + "\n" + c.setting + "\nclock host\nat 3\n", "s.scn",
                                      folder.Root() + "\\", &scenario, &error)) << error;
        RunResult refused = RunScenario(scenario, Quick());
        EXPECT_EQ(2, refused.exitCode);
        EXPECT_TRUE(refused.replays.empty()) << "refused before any of it runs";
        EXPECT_EQ("s.scn:2: " + c.setting + ": no such file: the module would look for " + c.lookedFor +
                      " and, not finding it, fly its default configuration",
                  refused.error);
    }

    // A parameter text that names no .ini file is the module's to take: its box says it took its default.
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenarioText("module " + module + "\nparams gone\nclock host\nat 3 expect SoundIsMuted == 0\n",
                                  "s.scn", folder.Root() + "\\", &scenario, &error)) << error;
    RunResult fellBack = RunScenario(scenario, Quick());
    EXPECT_EQ(2, fellBack.exitCode);
    ASSERT_EQ(1u, fellBack.replays.size());
    EXPECT_EQ(1u, MetCount(fellBack.replays[0])) << "its verdict is still judged and kept";
    ASSERT_EQ(1u, fellBack.replays[0].problems.size());
    EXPECT_EQ("s.scn:2: params gone: the module did not read " + moduleFolder + "gone but its default configuration "
              "(its box: \"Config File Not Found: " + moduleFolder + "gone Using Default: " + moduleFolder +
                  "kx4_sound.ini\"), so the run is not the scenario's",
              fellBack.replays[0].problems[0]);
    EXPECT_EQ("", fellBack.replays[0].ini) << "no INI's sounds are credited to the run";

    // A module line the command line's module stands in for.
    scenario = Scenario();
    ASSERT_TRUE(ParseScenarioText("module kx4_sund.gau\nini sound.ini\nclock host\nat 3\n", "s.scn",
                                  folder.Root() + "\\", &scenario, &error)) << error;
    RunOptions options = Quick();
    options.module = module;
    RunResult others = RunScenario(scenario, options);
    EXPECT_EQ(0, others.exitCode) << others.error;
    ASSERT_EQ(1u, others.replays.size()) << others.error;
    const std::vector<RunWarning>& warnings = others.replays[0].warnings;
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ("file", warnings[0].kind);
    EXPECT_FALSE(warnings[0].moment);
    EXPECT_EQ(0u, WarningText(warnings[0]).find("s.scn:1: warning: module kx4_sund.gau: not there (looked beside the "
                                                "scenario and beside panelhost); the command line's "))
        << WarningText(warnings[0]);
}

// A `set` names the variable a misspelling meant only when one is close to
// it, and never the name itself: a name the INI binds that the module never
// used says the module did not read the INI (here: stopped before its first
// update, where it reads it).
TEST_F(WarningTest, AVariableIsSuggestedOnlyWhenItIsClose) {
    const struct {
        const char* text;
        const char* warning;  // the whole text
    } cases[] = {
        {"at 2 set engnie 2\n", "set engnie: the module never registered, checked or read engnie during the run, so "
                                "the write reached nothing; the INI's closest variable is engine"},
        {"at 2 set FSSoundIsOff 1\n", "set FSSoundIsOff: the module never registered, checked or read FSSoundIsOff "
                                      "during the run, so the write reached nothing; the closest variable the module "
                                      "used is FSSoundIsOn"},
        {"at 2 set gear_handle 1\n", "set gear_handle: the module never registered, checked or read gear_handle "
                                     "during the run, so the write reached nothing"},
        {"stop\nat 2 set engine 2\n", "set engine: the module never registered, checked or read engine during the "
                                      "run, so the write reached nothing; sound.ini binds engine, so the module did "
                                      "not read that file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<RunWarning> warnings = WarningsOf(c.text);
        ASSERT_EQ(1u, warnings.size());
        EXPECT_EQ(c.warning, warnings[0].text);
    }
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
// lines is one warning naming the others; another variable is another. They
// come in the order of their lines, though a key's is found as the step is
// done and a set's after the run.
TEST_F(WarningTest, EachKindAndSubjectIsWarnedOfOnceInTheOrderOfTheLines) {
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
    EXPECT_EQ("variable", warnings[0].kind);
    EXPECT_EQ(5, warnings[0].line);
    EXPECT_EQ(std::vector<int>({6, 8}), warnings[0].alsoLines);
    EXPECT_NE(std::string::npos, WarningText(warnings[0]).find("(also lines 6, 8)"));
    EXPECT_EQ(7, warnings[1].line);
    EXPECT_NE(std::string::npos, warnings[1].text.find("the INI's closest variable is engine_volume"));
    EXPECT_EQ("key", warnings[2].kind);
    EXPECT_EQ(10, warnings[2].line);
    EXPECT_EQ(std::vector<int>({11}), warnings[2].alsoLines);
    EXPECT_EQ(12, warnings[3].line);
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
