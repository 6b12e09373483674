// Binding SimConnect.dll at run time. Owns SimConnectClient: the library, once
// loaded, stays loaded with the process (freeing it from the library entry
// point at unload is not safe), and its entry points.
#include "simconnect_binding.h"

#include <stdio.h>   // snprintf
#include <string.h>  // strrchr

#include "../host_sdk/simconnect_client.h"
#include "systems_globals.h"

SimConnectEntries SimConnectClient = {};

// The module's folder by full path, so that the current directory cannot
// supply another SimConnect.dll; false when the path does not fit.
static bool BesideModule(char* path, size_t size) {
    char folder[PATH_SIZE] = {};
    DWORD length = GetModuleFileNameA(ModuleInstance, folder, sizeof(folder));
    if (length == 0 || length >= sizeof(folder)) return false;
    char* slash = strrchr(folder, '\\');
    if (slash == nullptr) return false;
    slash[1] = 0;
    int written = snprintf(path, size, "%sSimConnect.dll", folder);
    return written > 0 && static_cast<size_t>(written) < size;
}

void BindSimConnectLibrary() {
    if (SimConnectClient.library != nullptr) return;
    char path[PATH_SIZE] = {};
    HMODULE library = BesideModule(path, sizeof(path)) ? LoadLibraryA(path) : nullptr;
    if (library == nullptr) library = LoadLibraryA("SimConnect.dll");
    LookUpSimConnectEntries(library, &SimConnectClient);
}
