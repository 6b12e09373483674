// The real sound module flying a scenario of the test's own in a folder of
// its own, quietly and on the host's clock unless a test asks otherwise:
// the scenario is given its `module` and `ini` lines (lines 1 and 2), so a
// test's own text starts at line 3. The INI and its WAV files are the
// test's to write.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "cli/scenario.h"
#include "cli/flight/scenario_run.h"
#include "temp_folder.h"
#include "test_paths.h"

// Text read as t.scn in a folder of no files, for the tests of reading alone.
inline panelhost::Scenario ParseAlone(const std::string& text, std::string* error) {
    panelhost::Scenario scenario;
    *error = "";
    panelhost::ParseScenarioText(text, "t.scn", "Z:\\aircraft\\", &scenario, error);
    return scenario;
}

class ScenarioFixture : public ::testing::Test {
protected:
    void SetUp() override { SetEnvironmentVariableA("APPDATA", folder.Path("appdata").c_str()); }

    // Quiet, straight into the first frame, rendered only; keeping what a
    // long run drops (the samples, the host's every call) where the test asks.
    panelhost::RunOptions Quick() const {
        panelhost::RunOptions options;
        options.quiet = true;
        options.warmupMs = 0;
        options.noDevice = true;
        options.keepAll = keepAll;
        return options;
    }
    std::string Header() const { return "module " + BinPath("kx4_sound.gau") + "\nini sound.ini\n"; }
    // The text after the header, read as s.scn in the test's folder; false and `error` when refused.
    bool Read(const std::string& text, panelhost::Scenario* scenario, std::string* error) {
        *error = "";
        return panelhost::ParseScenarioText(Header() + text, "s.scn", folder.Root() + "\\", scenario, error);
    }
    panelhost::RunResult Fly(const std::string& text, const panelhost::RunOptions& options) {
        panelhost::Scenario scenario;
        std::string error;
        EXPECT_TRUE(Read(text, &scenario, &error)) << error;
        return panelhost::RunScenario(scenario, options);
    }
    panelhost::RunResult Fly(const std::string& text) { return Fly(text, Quick()); }
    TempFolder folder;
    bool keepAll = false;
};
