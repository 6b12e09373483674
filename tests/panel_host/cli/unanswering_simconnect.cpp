// A SimConnect.dll that is not panelhost's: a simulator's client library on a
// machine where no simulator runs, whose every open fails. Tests lay it where
// a module would find it before panelhost's stand-in; each load of it sets
// UNANSWERING_LOADED_VARIABLE in the process, so a test sees it was reached
// even after it was freed. Owns no state.
#include <windows.h>

#include "unanswering_simconnect.h"

#define SIMCONNECT_EXPORT extern "C" __declspec(dllexport) HRESULT __stdcall

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    DisableThreadLibraryCalls(instance);
    SetEnvironmentVariableA(UNANSWERING_LOADED_VARIABLE, "1");
    return TRUE;
}

SIMCONNECT_EXPORT SimConnect_Open(HANDLE* handle, LPCSTR, HWND, DWORD, HANDLE, DWORD) {
    if (handle != nullptr) *handle = nullptr;
    return E_FAIL;
}

SIMCONNECT_EXPORT SimConnect_Close(HANDLE) { return E_FAIL; }
