// SimConnect bound at run time (through the module's own manifest on 32-bit,
// from the module's folder or the normal search on 64-bit), its system
// events, and the host key events that stand in for it.
#pragma once

#include <windows.h>

#include "../../host_sdk/gauge_sdk.h"
#include "../../host_sdk/simconnect_api.h"

bool BindSimConnect();
int OpenSimConnectLink();
void CloseSimConnectLink();
void CALLBACK OnSimConnectMessage(SIMCONNECT_RECV* message, DWORD sizeBytes, void* context);
void OnSoundKeyEvent(ID32 eventId, UINT32 value, void* userData);

// "SimConnected", the link when it is not ready yet, and the two view slots.
void TrySimConnectBlock();
// Registers the key-event fallback when SimConnect is not ready; with
// triggerSoundOn the sound-on key event is sent right away.
void RegisterKeyFallback(bool triggerSoundOn);
void UnregisterKeyFallback();
// The host step that begins a configuration load.
void ConfigHostStep();
