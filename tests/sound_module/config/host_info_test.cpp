// What the module learns of its host program, read from the program that
// loaded it. This source is built into several host programs, each carrying
// another file version (HOST_MAJOR, HOST_MINOR, HOST_BUILD say what it carries;
// all 0 for a program without a version block).
#include <gtest/gtest.h>

#include <string>

#include "sound_module_fixture.h"

using namespace panelhost;

namespace {

bool LoadBindsSimConnect() { return HOST_MAJOR == 10 || HOST_MAJOR == 1 || HOST_MAJOR == 2; }

}  // namespace

TEST_F(SoundModuleTest, VersionVariablesComeFromTheHostProgram) {
    module.Start();
    EXPECT_EQ(HOST_MAJOR, GetVar("FSVersionMajor"));
    EXPECT_EQ(HOST_MINOR, GetVar("FSVersionMinor"));
    EXPECT_EQ(HOST_BUILD, GetVar("FSVersionBuild"));
    EXPECT_EQ(std::vector<double>{HOST_MAJOR}, VarWrites("FSVersionMajor"));
}

TEST_F(SoundModuleTest, EachStartReadsTheVersionAgain) {
    module.Start();
    module.Stop();
    SetVar("FSVersionBuild", 12345);
    module.Start();
    EXPECT_EQ(HOST_BUILD, GetVar("FSVersionBuild"));
    EXPECT_EQ(2u, VarWrites("FSVersionMinor").size());
}

// The configuration load binds SimConnect itself only for the hosts that
// have it from the start; others get it at the start-up attempt a tick later.
TEST_F(SoundModuleTest, MajorVersionDecidesWhenSimConnectIsFirstTried) {
    StartGauge("");
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(LoadBindsSimConnect(), HasVar("SimConnected"));
    ASSERT_TRUE(Ticks(1));
    EXPECT_TRUE(HasVar("SimConnected"));
    EXPECT_EQ(0.0, GetVar("SimConnected"));
}

TEST_F(SoundModuleTest, BoxesCarryTheModulePathAfterARestart) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module.Handle(), path, MAX_PATH);
    StartGauge("host_info_test_missing.ini");
    ASSERT_TRUE(Ticks(1));
    module.Stop();
    ClearMessageBoxes();
    module.Start();
    ASSERT_TRUE(Ticks(1));
    ASSERT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ(path, MessageBoxes()[0].caption);
    EXPECT_EQ(0u, MessageBoxes()[0].text.find("Config File Not Found:\n"));
}
