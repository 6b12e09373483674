// Start, stop, the SimConnect connection's set-up and message dispatch.
// Owns the module path, simHandle, lastResult, batteryVolts and batteryReceived.
#include "systems_connection.h"

#include <string.h>  // memcpy

#include "../host_sdk/gauge_sdk.h"
#include "../host_sdk/simconnect_client.h"
#include "simconnect_binding.h"
#include "systems_globals.h"
#include "systems_logic.h"

char ModulePath[PATH_SIZE] = {};
HANDLE simHandle = nullptr;
int32_t lastResult = 0;
double batteryVolts = 0.0;
bool batteryReceived = false;

enum : ID32 { KEY_ON_STOP = 0x101A4 };

// Bytes a message must hold before a field may be read.
enum : DWORD {
    EVENT_DATA_END = 24,                                     // dwData: sixth word
    OBJECT_DATA_END = SIMCONNECT_OBJECT_DATA_OFFSET + 8,     // one 64-bit float
};

void __stdcall SystemWatchInit() {
    GetModuleFileNameA(ModuleInstance, ModulePath, sizeof(ModulePath));
    ModulePath[sizeof(ModulePath) - 1] = 0;
    BindSimConnectLibrary();
    SimConnect_Open(&simHandle, ModulePath, nullptr, 0, nullptr, SIMCONNECT_OPEN_CONFIGINDEX_LOCAL);
    SimConnect_CallDispatch(simHandle, SystemWatchDispatch, nullptr);
    setupDone = false;
    SetupOnce();
}

void __stdcall SystemWatchDeinit() {
    trigger_key_event(KEY_ON_STOP, 1);
    SimConnect_Close(simHandle);
}

// Steps 2 and 3 put the module first in line for the engine auto-start and
// hold the event back from the simulator until OnAutoStart sends it on. No
// result stops the sequence; only the last one is kept.
void MapAutoStart() {
    lastResult = SimConnect_MapClientEventToSimEvent(simHandle, AutoStartEvent, "ENGINE_AUTO_START");
    lastResult = SimConnect_AddClientEventToNotificationGroup(simHandle, AutoStartGroup, AutoStartEvent, TRUE);
    lastResult = SimConnect_SetNotificationGroupPriority(simHandle, AutoStartGroup,
                                                         SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE);
    lastResult = SimConnect_MapInputEventToClientEvent(simHandle, AutoStartInputGroup, "", AutoStartEvent, 0,
                                                       SIMCONNECT_UNUSED, 0, FALSE);
    lastResult = SimConnect_SetInputGroupPriority(simHandle, AutoStartInputGroup,
                                                  SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE);
    lastResult = SimConnect_SetInputGroupState(simHandle, AutoStartInputGroup, SIMCONNECT_STATE_ON);
}

void SubscribeBattery() {
    if (lastResult < 0) return;
    lastResult = SimConnect_AddToDataDefinition(simHandle, BatteryDefinition, "ELECTRICAL BATTERY VOLTAGE", "Volts",
                                                SIMCONNECT_DATATYPE_FLOAT64, 0.0f, SIMCONNECT_UNUSED);
    if (lastResult < 0) return;
    lastResult = SimConnect_RequestDataOnSimObject(simHandle, BatteryRequest, BatteryDefinition,
                                                   SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_SIM_FRAME,
                                                   SIMCONNECT_DATA_REQUEST_FLAG_CHANGED, 0, 0, 0);
}

void OnBatteryData(const SIMCONNECT_RECV* message, DWORD sizeBytes) {
    if (sizeBytes < OBJECT_DATA_END) return;
    memcpy(&batteryVolts, reinterpret_cast<const uint8_t*>(message) + SIMCONNECT_OBJECT_DATA_OFFSET,
           sizeof(batteryVolts));
    batteryReceived = true;
}

static DWORD Word(const SIMCONNECT_RECV* message, DWORD index) {
    DWORD value = 0;
    memcpy(&value, reinterpret_cast<const uint8_t*>(message) + index * sizeof(DWORD), sizeof(value));
    return value;
}

// Every field is read only when the message's size holds it; exceptions,
// the quit message and anything else are ignored.
void CALLBACK SystemWatchDispatch(SIMCONNECT_RECV* message, DWORD sizeBytes, void* /*context*/) {
    if (message == nullptr || sizeBytes < sizeof(SIMCONNECT_RECV)) return;
    switch (message->dwID) {
        case SIMCONNECT_RECV_ID_OPEN:
            MapAutoStart();
            SubscribeBattery();
            return;
        case SIMCONNECT_RECV_ID_EVENT:
            if (sizeBytes < EVENT_DATA_END || Word(message, 4) != AutoStartEvent) return;
            OnAutoStart(Word(message, 5));
            return;
        case SIMCONNECT_RECV_ID_SIMOBJECT_DATA:
            if (sizeBytes < OBJECT_DATA_END || Word(message, 5) != BatteryDefinition) return;
            OnBatteryData(message, sizeBytes);
            return;
        default:
            return;
    }
}
