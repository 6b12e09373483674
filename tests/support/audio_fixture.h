// The sound module's audio layer linked into the test program: its boxes
// captured, its waits recorded, DirectSound real or the host's own, and the
// user's APPDATA folder a fresh one of the test's.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "directsound/fake_dsound.h"
#include "gauge_host/panel_host.h"
#include "sound_module/audio/error_reports.h"
#include "sound_module/audio/sound_buffer.h"
#include "sound_module/audio/sound_devices.h"
#include "sound_module/audio/wave_reader.h"
#include "sound_module/state/sound_table.h"
#include "sound_module/state/module_globals.h"
#include "temp_folder.h"
#include "test_paths.h"
#include "wav_builder.h"

static const char TestModulePath[] = "C:\\panel\\gauges\\kx4_sound.gau";

// The audio going down as the module resets it: the sounds, then the devices.
inline void ShutdownAudio() {
    ShutdownSoundBuffers();
    ShutdownSoundDevices();
}

class AudioTest : public ::testing::Test {
protected:
    static HMODULE Self() { return GetModuleHandleA(nullptr); }

    void SetUp() override {
        panelhost::ResetHost();
        ImportTable.panelsEntry.fnPtr = panelhost::FunctionTable();
        ASSERT_TRUE(panelhost::CaptureMessageBoxes(Self()));
        ASSERT_TRUE(panelhost::RecordSleeps(Self()));
        panelhost::ResetFakeDirectSound();
        panelhost::UseRealDirectSound(Self());
        SetEnvironmentVariableA("APPDATA", folder.Root().c_str());
        lstrcpynA(ModulePath, TestModulePath, TEXT_SIZE);
        lstrcpynA(ModulePathCaption, TestModulePath, TEXT_SIZE);
        OutputMuted = 0;
        LastSoundResult = 0;
    }

    void TearDown() override {
        ShutdownAudio();
        panelhost::ResetFakeDirectSound();
        panelhost::UseRealDirectSound(Self());
    }

    void UseFake() { ASSERT_TRUE(panelhost::UseFakeDirectSound(Self())); }

    // A table of one sound whose control variable exists on the panel.
    cSoundEntry* OneEntry(const std::string& fileName, int volume) {
        SoundCount = 1;
        EXPECT_TRUE(AllocateSoundTable(1));
        currentIndex = 0;
        cSoundEntry* entry = &SoundTable[0];
        lstrcpynA(SoundDetails[0].fileName, fileName.c_str(), TEXT_SIZE);
        lstrcpynA(SoundDetails[0].control.name, "engine_sound", LVAR_NAME_SIZE);
        panelhost::SetVar("engine_sound", 1);
        entry->volume = volume;
        entry->action = 1;
        return entry;
    }

    void WriteSoundCfg(const std::string& text) { folder.Write("kvz_sound\\sound.cfg", text); }

    // A mono 16-bit tone file in the test's folder; returns its path.
    std::string WriteTone(const std::string& name, double seconds, uint32_t rateHz = 22050, double amplitude = 0.5) {
        uint32_t frames = static_cast<uint32_t>(seconds * rateHz);
        return folder.Write(name, wav::PcmWave(1, rateHz, 16, wav::Tone16(rateHz, frames, 440.0, amplitude)));
    }

    static size_t Boxes() { return panelhost::MessageBoxes().size(); }
    static std::string LastBoxText() {
        return panelhost::MessageBoxes().empty() ? std::string() : panelhost::MessageBoxes().back().text;
    }

    TempFolder folder;
};

// The system's text for a code as the reports ask for it (the named module's
// message table, then the system's), or `fallback` when it has none.
inline std::string SystemTextOr(HRESULT code, const char* moduleName, const std::string& fallback) {
    HMODULE module = moduleName ? GetModuleHandleA(moduleName) : nullptr;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    char* text = nullptr;
    if (module) FormatMessageA(flags | FORMAT_MESSAGE_FROM_HMODULE, module, code, 0x400, (LPSTR)&text, 0, nullptr);
    if (!text) FormatMessageA(flags, nullptr, code, 0x400, (LPSTR)&text, 0, nullptr);
    std::string result = text ? text : fallback;
    if (text) LocalFree(text);
    return result;
}

inline std::string Hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof(text), "0x%x", v);
    return text;
}

// The device and file box for a DirectSound code with an empty file name.
inline std::string DeviceBoxText(HRESULT code, int location) {
    return "DirectSound Error\n" + SystemTextOr(code, "dsound.dll", "MMSystem - Unspecified Error") +
           "\nFull Error Code " + Hex(code) + "\nLocation " + std::to_string(location) + "\nFile: ";
}
