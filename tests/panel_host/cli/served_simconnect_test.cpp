// A module kept beside a SimConnect.dll that is not panelhost's (an aircraft
// folder where an installer or the builder left a simulator's client library,
// which answers nothing while no simulator runs): a run connects it to
// panelhost's stand-in all the same, and "simconnect off" finds none. Each
// case copies the module into a folder of its own, beside that library or
// with it on the process's DLL search.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "cli/scenario.h"
#include "cli/flight/scenario_run.h"
#include "directsound/fake_dsound.h"
#include "gauge_host/panel_host.h"
#include "relocated_module.h"
#include "simconnect/simconnect_server.h"
#include "temp_folder.h"
#include "test_paths.h"
#include "unanswering_simconnect.h"
#include "wav_builder.h"

using namespace panelhost;

namespace {

// What a module's connection shows in a scenario, with SimConnect and without.
struct ModuleCase {
    const char* file;
    const char* settings;   // after the module line
    const char* connected;  // expectations met only when it is connected to the stand-in
    const char* alone;      // and those met only when it is not
};

const ModuleCase SoundModule = {"kx4_sound.gau", "ini sound.ini\nclock host\n", "at 4 expect SimConnected == 1\n",
                                "at 4 expect SimConnected == 0\n"};
// The battery is topped up through SimObject data, which only a connection carries.
const ModuleCase Tarnwing = {"Tarnwing.dll", "clock host\naircraft battery 17.5\n",
                             "at 1.5s expect simvar ELECTRICAL BATTERY VOLTAGE > 20\n",
                             "at 1.5s expect simvar ELECTRICAL BATTERY VOLTAGE == 17.5\n"};

std::vector<ModuleCase> ModulesOfThisWidth() {
    if (sizeof(void*) == 8) return {SoundModule, Tarnwing};
    return {SoundModule};  // the 32-bit build has no Tarnwing
}

void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.file; }

// Where the other SimConnect.dll lies: beside the module (an aircraft
// folder), or only on the process's DLL search, which a machine may set to
// find it before panelhost's folder.
enum class Place { BesideModule, OnSearchPath };

void PrintTo(Place place, std::ostream* os) {
    *os << (place == Place::BesideModule ? "beside the module" : "on the search path");
}

typedef std::tuple<ModuleCase, Place> ServedCase;

class ServedSimConnectTest : public ::testing::TestWithParam<ServedCase> {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("APPDATA", folder.Path("appdata").c_str());
        SetEnvironmentVariableA(UNANSWERING_LOADED_VARIABLE, nullptr);
        folder.Write("tone.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 22050, 1000, 0.5)));
        folder.Write("sound.ini", "[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav,0\n[LVars]\nLvar00=engine\n");
        std::string other = BinPath("unanswering\\SimConnect.dll");
        bool beside = std::get<1>(GetParam()) == Place::BesideModule;
        ASSERT_NO_FATAL_FAILURE(aircraft.Make(BinPath(std::get<0>(GetParam()).file), beside ? other : ""));
        if (beside) return;
        ASSERT_NO_FATAL_FAILURE(SearchFirst(BinPath("unanswering")));
    }
    void TearDown() override {
        if (searched != nullptr) {
            RemoveDllDirectory(searched);
            SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        }
        aircraft.Remove();
    }
    // The process's search of a bare library name: that folder and the
    // system's, no longer this program's, which holds panelhost's stand-in.
    void SearchFirst(const std::string& other) {
        std::wstring wide(other.begin(), other.end());
        searched = AddDllDirectory(wide.c_str());
        ASSERT_NE(nullptr, searched) << other;
        ASSERT_TRUE(SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS));
    }

    RunResult Fly(bool simConnect) {
        const ModuleCase& c = std::get<0>(GetParam());
        std::string text = "module " + aircraft.file + "\n" + (simConnect ? "" : "simconnect off\n") + c.settings +
                           (simConnect ? c.connected : c.alone);
        Scenario scenario;
        std::string error;
        EXPECT_TRUE(ParseScenarioText(text, "s.scn", folder.Root() + "\\", &scenario, &error)) << error;
        RunOptions options;
        options.quiet = true;
        options.warmupMs = 0;
        options.noDevice = true;
        return RunScenario(scenario, options);
    }
    bool ForeignLoaded() const { return GetEnvironmentVariableA(UNANSWERING_LOADED_VARIABLE, nullptr, 0) != 0; }

    TempFolder folder;                  // the scenario, its configuration and sound
    RelocatedModule aircraft;           // the module, with or without the other library beside it
    DLL_DIRECTORY_COOKIE searched = nullptr;  // the other library's folder on the search, when it is there
};

}  // namespace

TEST_P(ServedSimConnectTest, ARunConnectsTheModuleToPanelhostsStandIn) {
    RunResult result = Fly(true);
    ASSERT_EQ(1u, result.replays.size()) << result.error;
    EXPECT_EQ(0, result.exitCode);
    for (const std::string& failure : FailureTexts(result.replays[0])) ADD_FAILURE() << failure;
    std::vector<simconnect::ConnectionInfo> connections = simconnect::Connections();
    ASSERT_EQ(1u, connections.size()) << "one connection, to panelhost's server";
    EXPECT_EQ(aircraft.file, connections[0].clientName);
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_Open"));
    EXPECT_LT(0u, simconnect::CountCalls("SimConnect_CallDispatch")) << "its messages came from panelhost's server";
    EXPECT_FALSE(ForeignLoaded()) << "the other SimConnect.dll is never loaded";
}

TEST_P(ServedSimConnectTest, SimConnectOffStillGivesNone) {
    RunResult result = Fly(false);
    ASSERT_EQ(1u, result.replays.size()) << result.error;
    EXPECT_EQ(0, result.exitCode);
    for (const std::string& failure : FailureTexts(result.replays[0])) ADD_FAILURE() << failure;
    EXPECT_TRUE(simconnect::Connections().empty());
    EXPECT_EQ(0u, simconnect::CountCalls("SimConnect_Open"));
    EXPECT_FALSE(ForeignLoaded()) << "nor the other one";
}

INSTANTIATE_TEST_SUITE_P(Modules, ServedSimConnectTest,
                         ::testing::Combine(::testing::ValuesIn(ModulesOfThisWidth()),
                                            ::testing::Values(Place::BesideModule, Place::OnSearchPath)),
                         [](const ::testing::TestParamInfo<ServedCase>& info) {
                             std::string name = std::get<0>(info.param).file;
                             bool beside = std::get<1>(info.param) == Place::BesideModule;
                             return name.substr(0, name.find('.')) + (beside ? "_BesideModule" : "_OnSearchPath");
                         });

#ifdef _WIN64
// The serving is the command line's: a 64-bit module loaded through the host
// library alone, as the tests of a module's own binding load it, binds the
// library beside it, which here answers nothing. (The 32-bit module alone
// binds the assembly installed in the test's prefix.)
TEST(HostLibraryAloneTest, BindsTheLibraryBesideTheModule) {
    SetEnvironmentVariableA(UNANSWERING_LOADED_VARIABLE, nullptr);
    TempFolder folder;
    folder.Write("tone.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 22050, 1000, 0.5)));
    std::string ini = folder.Write("sound.ini", "[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav,0\n");
    RelocatedModule aircraft;
    ASSERT_NO_FATAL_FAILURE(aircraft.Make(BinPath("kx4_sound.gau"), BinPath("unanswering\\SimConnect.dll")));
    ResetHost();
    simconnect::Reset();
    {
        GaugeModule module;
        ASSERT_TRUE(module.Load(aircraft.file, TimerMode::HostClock)) << module.LoadError();
        UseFakeDirectSound(module.Handle(), DsPlayback::Render);
        module.SetParameters(ini.c_str());
        module.Start();
        ASSERT_TRUE(module.Install()) << module.LoadError();
        module.Frame();
        module.Frame();
        EXPECT_EQ(0.0, GetVar("SimConnected"));
        EXPECT_TRUE(simconnect::Connections().empty());
        EXPECT_NE(0u, GetEnvironmentVariableA(UNANSWERING_LOADED_VARIABLE, nullptr, 0)) << "the library beside it";
        module.Stop();
        module.Unload();
    }
    ResetFakeDirectSound();
    aircraft.Remove();
}
#endif
