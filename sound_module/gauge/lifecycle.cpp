// ModuleInit, ModuleDeinit and ResetModule, and the 55 ms thread timer that
// drives the tick until the gauge's first update.
#include "lifecycle.h"

#include "../audio/sound_buffer.h"
#include "../audio/sound_devices.h"
#include "../config/config_loader.h"
#include "../config/live_reload.h"
#include "../state/sound_table.h"
#include "../config/host_info.h"
#include "../state/module_globals.h"
#include "../processing/flight_recording.h"
#include "../processing/sim_status.h"
#include "simconnect_link.h"
#include "sound_tick.h"
#include "status_slots.h"

// Keeps the module ticking before the panel draws and takes it back to its starting state. The
// timer and GaugeCallback both end in SoundTick; the first update kills the timer and zeroes
// TickTimerId, so 0 means there is none to kill.
extern "C" GAUGESLINKAGE Linkage;

UINT_PTR TickTimerId = 0;
int StartupNoticeShown = 0;
int EngineState = NotStarted;
int ConfigLocated = 0;

void FSAPI ModuleInit() {
    RecordModuleStart();
    ReadHostInfo();
    TickTimerId = SetTimer(nullptr, 0, TICK_INTERVAL_MS, TickTimerProc);
}

void FSAPI ModuleDeinit() {
    RecordModuleStop();
    if (TickTimerId != 0) {
        KillTimer(nullptr, TickTimerId);
        TickTimerId = 0;
    }
    ResetModule();
}

void ResetModule() {
    CloseFlightRecording();  // first: its last lines name the configuration and SimConnect as they were
    UnregisterKeyFallback();
    if (SimConnectReady) {
        CloseSimConnectLink();
        SimConnectReady = 0;
    }
    ShutdownSoundBuffers();
    ShutdownSoundDevices();
    ForgetWatchedFiles();
    ReleaseSoundTable();
    FreeHostVersionBlock();
    ClearConfigTexts();
    ClearHostTexts();
    ConfigLocated = 0;
    EngineState = NotStarted;
    ParametersTaken = 0;
    RenameStatusSlots();
    ForgetSimTimeVar();
    HostInfoStale = 1;
}

static PGAUGEHDR TimerGauge() {
    PELEMENT_HEADER head = Linkage.gaugeHeaders[0] ? *Linkage.gaugeHeaders[0]->elementsList : nullptr;
    return head ? head->gaugeHeader : nullptr;
}

void CALLBACK TickTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    PGAUGEHDR gauge = TimerGauge();
    if (!StartupNoticeShown && gauge != nullptr && gauge->parameters != nullptr) {
        // Marked before the box opens: its modal loop fires this timer again.
        StartupNoticeShown = 1;
        MessageBoxA(nullptr, ModulePath, gauge->parameters, MB_OK);
    }
    // While the notice is open TickRunning is still 0, so nested timer calls skip the notice and
    // run whole ticks.
    if (gauge != nullptr) SoundTick(gauge);
}
