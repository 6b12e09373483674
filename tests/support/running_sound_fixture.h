// The real kx4_sound.gau running a configuration of the test's own: an INI
// file and WAV files in a temporary folder, sound.cfg-free device defaults,
// the SimConnect server reset (and, unless a test binds it, the assembly
// hidden), on the host's clock. After StartRunning() the module has loaded
// the file (first tick) and brought its devices up (second tick).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "captured_sound.h"
#include "fake_dsound.h"
#include "panel_host.h"
#include "simconnect_server.h"
#include "sound_module_fixture.h"
#include "temp_folder.h"
#include "wav_builder.h"

class RunningSoundTest : public SoundModuleTest {
protected:
    void SetUp() override {
        SoundModuleTest::SetUp();
        panelhost::simconnect::Reset();
        // No user device settings: both roles take the system defaults.
        SetEnvironmentVariableA("APPDATA", folder.Path("appdata").c_str());
        panelhost::ResetFakeDirectSound();
        panelhost::RecordSleeps(module.Handle());
    }
    // The simulator stops a module before it unloads it; the stop frees the
    // sounds and closes their files, so the folder can go.
    void TearDown() override {
        if (module.Loaded()) module.Stop();
        SoundModuleTest::TearDown();
        panelhost::ResetFakeDirectSound();
    }

    // A 16-bit mono tone file in the test's folder; returns its path.
    std::string WriteTone(const std::string& name, double seconds, uint32_t rateHz = 22050,
                          double amplitude = 0.5, double toneHz = 1000.0) {
        uint32_t frames = static_cast<uint32_t>(seconds * rateHz);
        return folder.Write(name, wav::PcmWave(1, rateHz, 16, wav::Tone16(rateHz, frames, toneHz, amplitude)));
    }

    std::string WriteIni(const std::string& text) { return folder.Write("sound.ini", text); }

    // Loads the module with the INI text and runs it up to Running: the first
    // tick loads the file, the second starts SimConnect or its stand-in and
    // the devices. bindSimConnect false hides the SimConnect assembly.
    void StartRunning(const std::string& iniText, bool bindSimConnect = false) {
        std::string ini = WriteIni(iniText);
        if (!bindSimConnect) EXPECT_TRUE(panelhost::simconnect::HideSimConnectAssembly(module.Handle()));
        StartGauge(ini.c_str());
        module.Frame();
        module.Frame();
    }

    // Messages of the module's failure boxes (warning icon) so far.
    std::vector<std::string> Warnings() const {
        std::vector<std::string> texts;
        for (const panelhost::MessageBoxRecord& box : panelhost::MessageBoxes()) {
            if (box.flags & MB_ICONWARNING) texts.push_back(box.text);
        }
        return texts;
    }

    TempFolder folder;
};
