// SoundTick: the only place that sequences the phases of a tick, and the
// start-up attempt that brings SimConnect (or its key-event stand-in) and the
// audio devices up.
#include "sound_tick.h"

#include "../audio/sound_devices.h"
#include "../config/config_loader.h"
#include "../config/live_reload.h"
#include "../processing/flight_recording.h"
#include "../processing/sound_processing.h"
#include "../state/sound_table.h"
#include "../config/host_info.h"
#include "../state/module_globals.h"
#include "../processing/sim_status.h"
#include "simconnect_link.h"
#include "../../host_sdk/key_events.h"  // KEY_SOUND_ON

// Set while a tick runs. A message box opened inside a tick runs a modal loop
// that can fire the timer again; that nested tick is skipped so the outer one
// finishes undisturbed.
static int TickRunning = 0;

void StartupAttempt() {
    if (HostMajorVersion != 9) {
        TrySimConnectBlock();
    } else {
        LegacyHost = 1;
    }
    RegisterKeyFallback(false);
    SlotFSSimIsPaused.Attach("FSSimIsPaused");
    SlotFSSoundIsOn.Attach("FSSoundIsOn");
    SlotOldVolumeControl.Attach("Old Volume Control");
    SlotSoundIsMuted.Attach("SoundIsMuted");
    SlotUserMutedSounds.Attach("UserMutedSounds");
    SlotVoiceAvailable.Attach("VoiceAvailable");
    RefreshFolders();

    LastSoundResult = InitSoundDevices();
    if (LastSoundResult != 0) return;  // tried again at the next tick

    EngineState = Running;
    if (KeyHandlerRegistered) {
        RecordOwnKeyEvent(KEY_SOUND_ON);
        trigger_key_event(KEY_SOUND_ON, 0);
    }
    if (SimConnectReady) {
        SlotViewSystemStatus.LookUp();
        SlotViewSystemMessages.LookUp();
        SlotSimConnected.LookUp();
        SlotSimConnected.Write(SimConnectReady);
    }
    SlotVoiceAvailable.Write(IsVoiceAvailable());
}

// Locating the file, the host step (SimConnect or the key-event stand-in, by
// host version), then its keys: the host step runs before any key is read.
static void LocateAndLoadConfig(PGAUGEHDR gauge) {
    ResolveConfigPath(gauge);
    if (!ConfigLocated) return;
    ConfigHostStep();
    LoadSoundConfig();
    if (LiveReload) WatchConfigFiles();
    RecordConfigLoad(false);
}

// An edit is loaded between this tick and the next; a recorded flight hears
// of a load.
static void CheckLiveReload() {
    int loads = ConfigLoadCount;
    CheckWatchedFiles();
    if (ConfigLoadCount != loads) RecordConfigLoad(true);
}

static void RunPhases(PGAUGEHDR gauge) {
    OldVolumeMode = TruncateToInt(SlotOldVolumeControl.Read()) != 0 ? 1 : 0;
    if (FlightRecording) RecordSlotRead(SlotOldVolumeControl);
    if (HostInfoStale) ReadHostInfo();
    if (EngineState == NotStarted && ConfigLocated) StartupAttempt();
    if (!ConfigLocated && gauge != nullptr) LocateAndLoadConfig(gauge);
    if (SoundTable == nullptr || EngineState != Running) return;
    ProcessSounds();
    PublishSimStatus();
    if (LiveReload) CheckLiveReload();
}

void SoundTick(PGAUGEHDR gauge) {
    if (TickRunning) return;
    TickRunning = 1;
    // From the gauge's first update on, the timer is gone and each tick is
    // one of the updates: a recorded flight counts its frames by them.
    bool frame = TickTimerId == 0;
    BeginRecordedTick(frame);
    RunPhases(gauge);
    EndRecordedTick(frame);
    TickRunning = 0;
}
