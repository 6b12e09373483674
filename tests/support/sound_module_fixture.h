// A fresh load of the real kx4_sound.gau in the stand-in host, on the host's
// clock: timers fire when the test says so.
#pragma once

#include <gtest/gtest.h>

#include "panel_host.h"
#include "test_paths.h"

class SoundModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        panelhost::ResetHost();
        ASSERT_TRUE(module.Load(BinPath("kx4_sound.gau"), panelhost::TimerMode::HostClock))
            << module.LoadError();
    }
    void TearDown() override { module.Unload(); }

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
