// How the 64-bit module finds SimConnect, which 64-bit simulators do not
// install as a side-by-side assembly: the SimConnect.dll beside the module,
// by its full path, before anything the system's normal search finds; with
// neither, the simulator's sound key events stand in as on 32-bit. The module
// is copied into a folder of its own for each case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activation_context_record.h"
#include "relocated_module.h"
#include "status_fixture.h"

using namespace panelhost;

namespace {

// The module's LoadLibraryA calls, each passed on to Windows.
std::vector<std::string>& LoadRequests() {
    static std::vector<std::string> names;
    return names;
}

HMODULE WINAPI RecordLoad(LPCSTR name) {
    LoadRequests().push_back(name != nullptr ? name : "");
    return LoadLibraryA(name);
}

struct Placement {
    const char* what;
    bool beside;       // a SimConnect.dll lies beside the module
    bool searchFinds;  // the normal search finds the one beside the test program
};

void PrintTo(const Placement& p, std::ostream* os) { *os << p.what; }

class SimConnectFolderTest : public StatusTest, public ::testing::WithParamInterface<Placement> {
protected:
    void SetUp() override {
        if (!GetParam().searchFinds) {
            ASSERT_NO_FATAL_FAILURE(RestrictDllSearch(true));
        }
        std::string companion = GetParam().beside ? BinPath("SimConnect.dll") : "";
        ASSERT_NO_FATAL_FAILURE(relocated.Make(BinPath("kx4_sound.gau"), companion));
        StatusTest::SetUp();
        LoadRequests().clear();
        ASSERT_NE(nullptr, PatchImport(module.Handle(), "kernel32.dll", "LoadLibraryA", reinterpret_cast<void*>(RecordLoad)));
    }
    void TearDown() override {
        StatusTest::TearDown();
        relocated.Remove();
        RestrictDllSearch(false);
    }
    std::string ModuleFile() override { return relocated.file; }

    RelocatedModule relocated;
};

}  // namespace

TEST_P(SimConnectFolderTest, BindsWhatItFindsOrFallsBackToTheKeys) {
    const Placement& p = GetParam();
    bool bound = p.beside || p.searchFinds;
    StartRunning(OneToneIni(), true);
    SetVar("tone_control", 2);
    module.Frame();

    // Each attempt asks for the module's own folder by full path first.
    std::vector<std::string> attempt = {relocated.Companion()};
    if (!p.beside) attempt.push_back("SimConnect.dll");
    std::vector<std::string> expected = attempt;
    if (!bound) expected.insert(expected.end(), attempt.begin(), attempt.end());  // the load, then the start-up
    EXPECT_EQ(expected, LoadRequests());

    EXPECT_EQ(p.beside, GetModuleHandleA(relocated.Companion().c_str()) != nullptr) << "the one beside the module";
    EXPECT_EQ(!p.beside && p.searchFinds, GetModuleHandleA(BinPath("SimConnect.dll").c_str()) != nullptr)
        << "the one the normal search finds";
    EXPECT_EQ(bound ? 1.0 : 0.0, GetVar("SimConnected"));
    ASSERT_EQ(bound ? 1u : 0u, simconnect::CountCalls("SimConnect_Open"));
    if (bound) {
        EXPECT_EQ("\"" + relocated.file + "\", 0, 0, 0, -1", simconnect::CallsOf("SimConnect_Open")[0].args);
        EXPECT_EQ(5u, simconnect::CountCalls("SimConnect_SubscribeToSystemEvent"));
    }
    EXPECT_EQ(bound ? 0 : 1, KeyHandlerCount());
    EXPECT_EQ(bound, LibraryLoaded("SimConnect.dll"));
    EXPECT_TRUE(Warnings().empty()) << "no message for a missing SimConnect";

    // Whichever source there is tells the sound state.
    ClearRecords();
    if (bound) simconnect::SendSystemEvent("Sound", 0);
    if (!bound) RaiseKeyEvent(KEY_SOUND_OFF, 0);
    module.Frame();
    EXPECT_EQ(std::vector<int64_t>{Silent}, VolumesSet());
    EXPECT_EQ(0.0, GetVar("FSSoundIsOn"));
}

INSTANTIATE_TEST_SUITE_P(Places, SimConnectFolderTest,
                         ::testing::Values(Placement{"BesideTheModule", true, true},
                                           Placement{"ByTheNormalSearch", false, true},
                                           Placement{"Nowhere", false, false}),
                         [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.what); });
