// The running sound module with one looping sound on the host's recording
// DirectSound, so that silencing and restoring show as SetVolume calls, and
// with SimConnect either bound (the module must find it) or hidden.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "host_sdk/key_events.h"
#include "host_sdk/simconnect_library.h"
#include "running_sound_fixture.h"

constexpr int64_t Silent = -10000;  // hundredths of a decibel
constexpr int64_t ToneVolume = -600;

// One sound, "tone", commanded by "tone_control", at -600.
inline const char* OneToneIni() {
    return "[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav,-600\n[LVars]\nLvar00=tone_control\n";
}

inline std::string ModuleFilePath(HMODULE module) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    return path;
}

// Whether the module will find SimConnect as its own binding looks for it:
// on 32-bit its manifest (resource 101) finds the SimConnect assembly in this
// prefix; on 64-bit a SimConnect.dll lies beside it.
inline bool SimConnectAvailable(HMODULE module) {
#ifdef _WIN64
    char path[MAX_PATH] = {};
    return SimConnectBesideModule(module, path, sizeof(path)) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
#else
    std::string path = ModuleFilePath(module);
    ACTCTXA description = {};
    description.cbSize = sizeof(description);
    description.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    description.lpSource = path.c_str();
    description.lpResourceName = MAKEINTRESOURCEA(101);
    HANDLE context = CreateActCtxA(&description);
    if (context == INVALID_HANDLE_VALUE) return false;
    ReleaseActCtx(context);
    return true;
#endif
}

class StatusTest : public RunningSoundTest {
protected:
    void SetUp() override {
        RunningSoundTest::SetUp();
        ASSERT_TRUE(panelhost::UseFakeDirectSound(module.Handle()));
        WriteTone("tone.wav", 3.0);
    }

    // Runs the module up to Running; bound requires SimConnect to be found.
    void Start(bool bindSimConnect) {
        if (bindSimConnect) {
            ASSERT_TRUE(SimConnectAvailable(module.Handle()))
                << "the module cannot find SimConnect: the 32-bit one needs the assembly in the Wine prefix "
                   "(./run test installs it with tools/install_simconnect.sh), the 64-bit one SimConnect.dll "
                   "beside it";
        }
        StartRunning(OneToneIni(), bindSimConnect);
    }

    // Start, then loop the tone; the records begin after its start.
    void StartLooping(bool bindSimConnect) {
        ASSERT_NO_FATAL_FAILURE(Start(bindSimConnect));
        panelhost::SetVar("tone_control", 2);
        module.Frame();
        ASSERT_EQ(1u, panelhost::CountDsCalls(panelhost::DsCall::Play)) << "the tone loops";
        ClearRecords();
    }

    void ClearRecords() {
        panelhost::ResetFakeDirectSound();
        panelhost::ClearVarWrites();
        panelhost::ClearCalls();
        panelhost::ClearMessageBoxes();
    }

    // Volumes set on any buffer since the records were cleared.
    static std::vector<int64_t> VolumesSet() {
        std::vector<int64_t> volumes;
        for (const panelhost::DsCallRecord& r : panelhost::DsCallsOf(panelhost::DsCall::SetVolume)) {
            volumes.push_back(r.argument);
        }
        return volumes;
    }

    static std::vector<double> Writes(const char* name) { return panelhost::VarWrites(name); }
};
