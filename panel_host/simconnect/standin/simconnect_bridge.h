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
#define SIMCONNECT_BRIDGE_FIELD(name) SimConnect_##name##_Fn name;
    SIMCONNECT_FUNCTIONS(SIMCONNECT_BRIDGE_FIELD)
#undef SIMCONNECT_BRIDGE_FIELD
};
