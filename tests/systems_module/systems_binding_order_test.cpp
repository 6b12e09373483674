// Tarnwing takes the SimConnect.dll beside itself before any that the
// system's normal search would find: here the test program's own folder and
// the current directory hold a complete one, the module's folder one without
// the SimObject data calls, and it is the module's that binds.
#include <gtest/gtest.h>

#include "systems_module_fixture.h"

using namespace panelhost;
using namespace systems_test;

class BindingOrderTest : public RelocatedSystemsModuleTest {
protected:
    std::string Companion() override { return BinPath("without_data\\SimConnect.dll"); }
    bool RestrictSearch() override { return false; }
};

TEST_F(BindingOrderTest, TheDllBesideTheModuleComesFirst) {
    SetCurrentDirectoryA(BinPath("").c_str());
    HMODULE searched = LoadLibraryA("SimConnect.dll");
    ASSERT_NE(nullptr, searched) << "the normal search finds the complete SimConnect.dll";
    FreeLibrary(searched);
    ASSERT_EQ(nullptr, GetModuleHandleA(BinPath("SimConnect.dll").c_str()));

    StartGauge();
    Frames(2);
    EXPECT_NE(nullptr, GetModuleHandleA((folder + "\\SimConnect.dll").c_str())) << "bound beside the module";
    EXPECT_EQ(nullptr, GetModuleHandleA(BinPath("SimConnect.dll").c_str())) << "not the one the search finds";
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_SetInputGroupState"));
    EXPECT_EQ(0u, simconnect::CountCalls("SimConnect_AddToDataDefinition")) << "the module's copy has no data calls";
}
