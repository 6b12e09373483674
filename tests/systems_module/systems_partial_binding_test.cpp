// Tarnwing beside a SimConnect.dll that lacks the SimObject data calls: the
// missing calls fail as failed calls do, the rest of the connection works.
#include <gtest/gtest.h>

#include "systems_module_fixture.h"

using namespace panelhost;
using namespace systems_test;

class PartialSimConnectTest : public RelocatedSystemsModuleTest {
protected:
    std::string Companion() override { return BinPath("without_data\\SimConnect.dll"); }
};

TEST_F(PartialSimConnectTest, MissingEntryPointsFailAndTheRestWorks) {
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 12.0);
    StartGauge();
    Frames(3);
    EXPECT_NE(nullptr, GetModuleHandleA((folder + "\\SimConnect.dll").c_str())) << "bound beside the module";
    EXPECT_EQ(1, simconnect::OpenConnectionCount());
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_SetInputGroupState"));
    // The definition failed (missing), so no request was made; the top-ups
    // fail without reaching the simulator.
    EXPECT_EQ(0u, simconnect::CountCalls("SimConnect_AddToDataDefinition"));
    EXPECT_EQ(0u, simconnect::CountCalls("SimConnect_RequestDataOnSimObject"));
    EXPECT_EQ(0u, simconnect::CountCalls("SimConnect_SetDataOnSimObject"));
    EXPECT_EQ(12.0, GetSimVar("ELECTRICAL BATTERY VOLTAGE"));
    simconnect::RaiseSimEvent("ENGINE_AUTO_START", 0);
    Frames(1);
    EXPECT_EQ(1u, simconnect::PerformedCount("ENGINE_AUTO_START")) << "the auto-start still goes through the module";
    EXPECT_EQ(4u, VarWrites("kx4_gmeter").size());
}
