// Binding SimConnect.dll at run time. Owns SimConnectClient: the library, once
// loaded, stays loaded with the process (freeing it from the library entry
// point at unload is not safe), and its entry points.
#include "simconnect_binding.h"

#include "../host_sdk/simconnect_client.h"
#include "../host_sdk/simconnect_library.h"
#include "systems_globals.h"

SimConnectEntries SimConnectClient = {};

void BindSimConnectLibrary() {
    if (SimConnectClient.library != nullptr) return;
    LookUpSimConnectEntries(LoadSimConnectLibrary(ModuleInstance), &SimConnectClient);
}
