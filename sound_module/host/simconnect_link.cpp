// SimConnect link and the key-event fallback.
// (Placeholder until the SimConnect work lands: the fallback only.)
#include "simconnect_link.h"

#include "host_info.h"
#include "module_globals.h"

// Picks the module's link to the host by major version: SimConnect where it is tried and opens,
// otherwise a key-event handler. SimConnectReady and KeyHandlerRegistered guard both paths, so
// repeated calls neither reopen a link nor register the handler twice.
int SimConnectReady = 0;
int KeyHandlerRegistered = 0;

enum { KEY_SOUND_ON = 0x1020E };

bool BindSimConnect() { return false; }
int OpenSimConnectLink() { return 0; }
void CloseSimConnectLink() {}
void CALLBACK OnSimConnectMessage(SIMCONNECT_RECV*, DWORD, void*) {}
void OnSoundKeyEvent(ID32, UINT32, void*) {}

void TrySimConnectBlock() {
    SlotSimConnected.Attach("SimConnected");
    if (!SimConnectReady) SimConnectReady = OpenSimConnectLink();
    SlotSimConnected.LookUp();
    SlotSimConnected.Write(SimConnectReady ? 1 : 0);
    SlotViewSystemStatus.Attach("ViewSystemStatus");
    SlotViewSystemMessages.Attach("ViewSystemMessages");
}

void RegisterKeyFallback(bool triggerSoundOn) {
    if (SimConnectReady || KeyHandlerRegistered) return;
    register_key_event_handler(OnSoundKeyEvent, nullptr);
    // Triggered after registration, so the handler is already in place for the event.
    if (triggerSoundOn) trigger_key_event(KEY_SOUND_ON, 0);
    KeyHandlerRegistered = 1;
}

// Clearing the flag lets a later RegisterKeyFallback register the handler again.
void UnregisterKeyFallback() {
    if (!KeyHandlerRegistered) return;
    unregister_key_event_handler(OnSoundKeyEvent, nullptr);
    KeyHandlerRegistered = 0;
}

// The link is tried before the fallback because RegisterKeyFallback returns at once when
// SimConnectReady is set.
void ConfigHostStep() {
    if (HostMajorVersion == 10 || HostMajorVersion == 1 || HostMajorVersion == 2) {
        TrySimConnectBlock();
    } else if (HostMajorVersion == 9) {
        LegacyHost = 1;
    }
    // Other versions bind SimConnect at the start-up attempt, a tick later.
    RegisterKeyFallback(true);
    RereadModulePath();
}
