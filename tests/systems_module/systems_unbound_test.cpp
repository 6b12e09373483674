// Tarnwing where no SimConnect.dll can be found: the open fails as a failed
// call does, and the setup and the G-meter work on.
#include <gtest/gtest.h>

#include "systems_module_fixture.h"

using namespace panelhost;
using namespace systems_test;

TEST_F(RelocatedSystemsModuleTest, WithoutSimConnectSetupAndGMeterRun) {
    StartGauge();
    SetSimVar("G FORCE", 2.0);
    Frames(3);
    EXPECT_EQ(nullptr, GetModuleHandleA("SimConnect.dll"));
    EXPECT_TRUE(simconnect::Calls().empty()) << "nothing reached a simulator";
    EXPECT_EQ(2.0, GetVar("kx4_fuelselector"));
    ASSERT_GE(KeyEvents().size(), 2u);
    EXPECT_EQ(0x101AAu, KeyEvents()[0].id);
    EXPECT_EQ(0x100E7u, KeyEvents()[1].id);
    EXPECT_EQ(std::vector<double>(3, 60.0), VarWrites("kx4_gmeter"));
    module.Stop();
    EXPECT_EQ(0x101A4u, KeyEvents().back().id);
    module.Start();  // and again, in the same load
    Frames(1);
    EXPECT_EQ(4u, VarWrites("kx4_gmeter").size());
}
