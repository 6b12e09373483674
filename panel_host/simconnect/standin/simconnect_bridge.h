// What the stand-in SimConnect.dll and the host's SimConnect server share:
// the server's table of entry points and how the DLL finds it in its process.
// Owns no state; the table itself lives in panel_host/simconnect/simconnect_server.cpp.
#pragma once

#include <windows.h>

#include "../../../host_sdk/simconnect_api.h"

// The host publishes its table in this environment variable of its own
// process as "<process id, decimal>:<table address, hex>". The DLL accepts it
// only when the process id is its own, so a child process that inherits the
// variable sees no server (and gets the failures of a simulator that is not
// running) instead of a foreign address.
#define KX4_SIMCONNECT_SERVER_VARIABLE "KX4_SIMCONNECT_SERVER"

enum : DWORD { SIMCONNECT_BRIDGE_VERSION = 1 };

// The stand-in's manifest resource (type 24, standin.rc): it lists the
// library itself and depends on nothing, so that a context made from it
// loads this SimConnect.dll and never an installed one.
#define STANDIN_MANIFEST_NAME "KX4_STANDIN"

// One entry per exported function, with the exported function's own
// signature: the DLL passes every call through unchanged.
struct SimConnectBridge {
    DWORD sizeBytes;  // sizeof(SimConnectBridge) of the host's build
    DWORD version;    // SIMCONNECT_BRIDGE_VERSION
    SimConnect_Open_Fn Open;
    SimConnect_Close_Fn Close;
    SimConnect_CallDispatch_Fn CallDispatch;
    SimConnect_SubscribeToSystemEvent_Fn SubscribeToSystemEvent;
    SimConnect_UnsubscribeFromSystemEvent_Fn UnsubscribeFromSystemEvent;
    SimConnect_RequestSystemState_Fn RequestSystemState;
    SimConnect_MapClientEventToSimEvent_Fn MapClientEventToSimEvent;
    SimConnect_AddClientEventToNotificationGroup_Fn AddClientEventToNotificationGroup;
    SimConnect_SetNotificationGroupPriority_Fn SetNotificationGroupPriority;
    SimConnect_MapInputEventToClientEvent_Fn MapInputEventToClientEvent;
    SimConnect_SetInputGroupPriority_Fn SetInputGroupPriority;
    SimConnect_SetInputGroupState_Fn SetInputGroupState;
    SimConnect_AddToDataDefinition_Fn AddToDataDefinition;
    SimConnect_RequestDataOnSimObject_Fn RequestDataOnSimObject;
    SimConnect_SetDataOnSimObject_Fn SetDataOnSimObject;
    SimConnect_TransmitClientEvent_Fn TransmitClientEvent;
};
