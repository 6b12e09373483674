// SimConnect.dll for a module that binds it at run time without a
// side-by-side assembly (64-bit simulators have none): the one beside the
// module, by full path so that the current directory cannot supply another,
// else whatever the system's normal search finds.
#pragma once

#include <windows.h>

#include <stdio.h>   // snprintf
#include <string.h>  // strrchr

// The full path of SimConnect.dll in the folder of `module`; false when the
// module's path cannot be had whole or the result does not fit.
inline bool SimConnectBesideModule(HMODULE module, char* path, size_t size) {
    char folder[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(module, folder, sizeof(folder));
    if (length == 0 || length >= sizeof(folder)) return false;
    char* slash = strrchr(folder, '\\');
    if (slash == nullptr) return false;
    slash[1] = 0;
    int written = snprintf(path, size, "%sSimConnect.dll", folder);
    return written > 0 && static_cast<size_t>(written) < size;
}

// Null when neither place has one.
inline HMODULE LoadSimConnectLibrary(HMODULE module) {
    char path[MAX_PATH] = {};
    HMODULE library = SimConnectBesideModule(module, path, sizeof(path)) ? LoadLibraryA(path) : nullptr;
    if (library == nullptr) library = LoadLibraryA("SimConnect.dll");
    return library;
}
