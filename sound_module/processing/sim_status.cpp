// Simulator status: the sound and pause state the module follows, the status
// variables published at the end of every running tick, the silencing rule,
// and silencing and restoring every sound at once.
#include "sim_status.h"

#include <string.h>  // memcpy

#include "../audio/sound_buffer.h"
#include "../state/sound_table.h"
#include "../../host_sdk/gauge_sdk.h"
#include "../state/module_globals.h"
#include "flight_recording.h"

int32_t SoundOn = 1;
uint32_t SimPaused = 0;
int SilenceWanted = 0;
int OutputMuted = -1;
int UserMuted = 0;
int LegacyHost = 0;
double PreviousSimTime = 0.0;

// The legacy host's global data: two bytes and the sound switch at fixed
// places past the export "Linkage" of its own, already loaded GLOBAL.DLL.
enum { TIME_OF_DAY_OFFSET = 0x115E, SOUND_STATUS_OFFSET = 0xB20 };

static HMODULE GlobalDataModule = nullptr;

static void PublishLegacyData() {
    if (GlobalDataModule == nullptr) GlobalDataModule = GetModuleHandleA("GLOBAL.DLL");
    if (GlobalDataModule == nullptr) return;
    auto linkage = reinterpret_cast<const uint8_t*>(GetProcAddress(GlobalDataModule, "Linkage"));
    if (linkage == nullptr) return;
    SlotTimeOfDay.WriteNamed("TimeOfDay", linkage[TIME_OF_DAY_OFFSET]);
    SlotFSSoundStatus.WriteNamed("FSSoundStatus", linkage[SOUND_STATUS_OFFSET]);
    memcpy(&SoundOn, linkage + SOUND_STATUS_OFFSET, sizeof(SoundOn));
}

// Without SimConnect the pause is read off the simulation clock: a time that
// has not moved since the last tick means the simulation stands still.
// The record is initialised once before its first look-up, as the host
// expects of gauge code, and again after each reset of the module.
static MODULE_VAR SimTimeVar = {};
static int SimTimeVarReady = 0;

void ForgetSimTimeVar() { SimTimeVarReady = 0; }

static double ReadSimTime() {
    if (!SimTimeVarReady) {
        SimTimeVar = MODULE_VAR{};
        SimTimeVar.id = TOKEN_VAR_SIM_TIME;
        initialize_var(&SimTimeVar);
        SimTimeVarReady = 1;
    }
    lookup_var(&SimTimeVar);
    return SimTimeVar.value.n;
}

static void CheckPauseByClock() {
    double nowSeconds = ReadSimTime();
    if (FlightRecording) RecordSimClock(nowSeconds);
    if (nowSeconds == PreviousSimTime) {
        SilenceWanted = 1;
        SimPaused = 1;
    } else {
        SimPaused = 0;
    }
    PreviousSimTime = nowSeconds;
}

void PublishSimStatus() {
    if (LegacyHost) PublishLegacyData();
    SlotFSSimIsPaused.Write(static_cast<double>(SimPaused));
    SlotFSSoundIsOn.Write(static_cast<double>(SoundOn));
    SilenceWanted = SoundOn == 0 ? 1 : 0;
    if (!SimConnectReady) CheckPauseByClock();
    if (SimPaused != 0) SilenceWanted = 1;
    if (SoundTable == nullptr) return;
    if (OutputMuted <= 0 && SilenceWanted == 1) {
        SilenceOutput();
    } else if (OutputMuted != 0 && SilenceWanted == 0 && UserMuted == 0) {
        RestoreOutput();
    }
}

void SilenceOutput() {
    MuteAllSounds();
    OutputMuted = 1;
    SlotSoundIsMuted.Write(1);
}

void RestoreOutput() {
    UnmuteAllSounds();
    OutputMuted = 0;
    SlotSoundIsMuted.Write(0);
}
