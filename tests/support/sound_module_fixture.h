// A fresh load of the real kx4_sound.gau in the stand-in host, on the host's
// clock: timers fire when the test says so.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gauge_host/panel_host.h"
#include "test_paths.h"

// Ticks the module ran since the calls were last cleared. Each tick begins by
// reading "Old Volume Control"; the start-up attempt's Attach of it registers
// the name and then gets it, which is not a tick of its own.
inline size_t TickCount() {
    std::string id = std::to_string(panelhost::VarId("Old Volume Control"));
    size_t count = 0;
    bool afterRegistration = false;
    for (const panelhost::CallRecord& c : panelhost::Calls()) {
        if (c.entry == PANELS_GET_NAMED_VARIABLE_VALUE && c.text == id && !afterRegistration) ++count;
        afterRegistration = c.entry == PANELS_REGISTER_NAMED_VARIABLE && c.text == "Old Volume Control";
    }
    return count;
}

class SoundModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        panelhost::ResetHost();
        ASSERT_TRUE(module.Load(ModuleFile(), panelhost::TimerMode::HostClock)) << module.LoadError();
    }
    void TearDown() override { module.Unload(); }

    virtual std::string ModuleFile() { return BinPath("kx4_sound.gau"); }

    // Start and install the gauge as the panel system does, with a parameter
    // string (null: none).
    void StartGauge(const char* parameters) {
        module.SetParameters(parameters);
        module.Start();
        module.Install();
    }

    // Ticks of the module's timer; false when no timer was alive.
    bool Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            if (!panelhost::FireTimer()) return false;
        }
        return true;
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) module.Frame();
    }

    panelhost::GaugeModule module;
};
