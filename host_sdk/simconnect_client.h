// SimConnect for a module that binds SimConnect.dll at run time instead of
// linking a client library: the entry points it found, and calls under the
// SimConnect names that fail as a failed SimConnect call does (E_FAIL; the
// open writes a null handle) while the library or the entry point is missing.
// The module defines SimConnectClient and fills it (LookUpSimConnectEntries).
#pragma once

#include <windows.h>

#include "simconnect_api.h"

// Sends SimConnect calls through a table of function pointers that is filled while the program
// runs. The module loads the library, passes it to LookUpSimConnectEntries to fill the shared
// SimConnectClient, and then calls the wrappers as if they were linked in; a wrapper used before
// that step just fails. Each wrapper tests its own pointer, so a library that lacks one export
// loses that call and keeps the others. The fields and the look-ups are expanded from the same
// list, so they cannot drift apart.
#define SIMCONNECT_ENTRY_FIELD(name) SimConnect_##name##_Fn name;
struct SimConnectEntries {
    // The pointers below lead into this library and are valid only while it stays loaded.
    HMODULE library;
    // X(Open) becomes "SimConnect_Open_Fn Open;". SubscribeToSystemEvent,
    // UnsubscribeFromSystemEvent and RequestSystemState have a field here but no wrapper below, so
    // a caller goes through the field and tests it for null itself.
    SIMCONNECT_FUNCTIONS(SIMCONNECT_ENTRY_FIELD)
};
#undef SIMCONNECT_ENTRY_FIELD

// Having static storage, the table starts zeroed when defined without an initializer, which the
// wrappers take as "nothing bound".
extern SimConnectEntries SimConnectClient;

// A null library gives null without asking GetProcAddress. The step through void* avoids compiler
// warnings about casting between unlike function types; Fn must match the export's real signature,
// since nothing checks it.
template <typename Fn>
inline Fn SimConnectEntry(HMODULE library, const char* name) {
    return library ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

// Each entry point of `library` by its exported name; null where it is missing.
inline void LookUpSimConnectEntries(HMODULE library, SimConnectEntries* e) {
    // A null library is accepted and clears every entry, so the same call also resets the table,
    // for instance before the library is unloaded.
    e->library = library;
// For Open this pastes the field e->Open and the type SimConnect_Open_Fn, and joins "SimConnect_"
// with "Open" into the exported name to look up.
#define SIMCONNECT_LOOK_UP(name) e->name = SimConnectEntry<SimConnect_##name##_Fn>(library, "SimConnect_" #name);
    SIMCONNECT_FUNCTIONS(SIMCONNECT_LOOK_UP)
#undef SIMCONNECT_LOOK_UP
}

inline HRESULT SimConnect_Open(HANDLE* handle, LPCSTR name, HWND window, DWORD userEventWin32, HANDLE eventHandle,
                               DWORD configIndex) {
    if (SimConnectClient.Open == nullptr) {
        if (handle != nullptr) *handle = nullptr;
        return E_FAIL;
    }
    // From here the library decides both the result and what is written to the handle.
    return SimConnectClient.Open(handle, name, window, userEventWin32, eventHandle, configIndex);
}

// An E_FAIL can mean an unbound entry or the library's own failure; only the field in
// SimConnectClient tells them apart.
inline HRESULT SimConnect_Close(HANDLE handle) {
    return SimConnectClient.Close ? SimConnectClient.Close(handle) : E_FAIL;
}

// When the entry is unbound, proc is not called, so a polling caller sees a failed result and no
// messages.
inline HRESULT SimConnect_CallDispatch(HANDLE handle, DispatchProc proc, void* context) {
    return SimConnectClient.CallDispatch ? SimConnectClient.CallDispatch(handle, proc, context) : E_FAIL;
}

inline HRESULT SimConnect_MapClientEventToSimEvent(HANDLE handle, SIMCONNECT_CLIENT_EVENT_ID eventId,
                                                   const char* eventName) {
    // The field lacks the SimConnect_ prefix, which keeps it distinct from this wrapper's own
    // name.
    auto f = SimConnectClient.MapClientEventToSimEvent;
    return f ? f(handle, eventId, eventName) : E_FAIL;
}

inline HRESULT SimConnect_AddClientEventToNotificationGroup(HANDLE handle, SIMCONNECT_NOTIFICATION_GROUP_ID groupId,
                                                            SIMCONNECT_CLIENT_EVENT_ID eventId, BOOL maskable) {
    auto f = SimConnectClient.AddClientEventToNotificationGroup;
    return f ? f(handle, groupId, eventId, maskable) : E_FAIL;
}

inline HRESULT SimConnect_SetNotificationGroupPriority(HANDLE handle, SIMCONNECT_NOTIFICATION_GROUP_ID groupId,
                                                       DWORD priority) {
    auto f = SimConnectClient.SetNotificationGroupPriority;
    return f ? f(handle, groupId, priority) : E_FAIL;
}

inline HRESULT SimConnect_MapInputEventToClientEvent(HANDLE handle, SIMCONNECT_INPUT_GROUP_ID groupId,
                                                     const char* inputDefinition,
                                                     SIMCONNECT_CLIENT_EVENT_ID downEventId, DWORD downValue,
                                                     SIMCONNECT_CLIENT_EVENT_ID upEventId, DWORD upValue,
                                                     BOOL maskable) {
    auto f = SimConnectClient.MapInputEventToClientEvent;
    return f ? f(handle, groupId, inputDefinition, downEventId, downValue, upEventId, upValue, maskable) : E_FAIL;
}

inline HRESULT SimConnect_SetInputGroupPriority(HANDLE handle, SIMCONNECT_INPUT_GROUP_ID groupId, DWORD priority) {
    auto f = SimConnectClient.SetInputGroupPriority;
    return f ? f(handle, groupId, priority) : E_FAIL;
}

inline HRESULT SimConnect_SetInputGroupState(HANDLE handle, SIMCONNECT_INPUT_GROUP_ID groupId, DWORD state) {
    auto f = SimConnectClient.SetInputGroupState;
    return f ? f(handle, groupId, state) : E_FAIL;
}

// A failed call leaves its datum out of the definition, so the values after it would sit earlier
// in the payload than a struct for the full list expects; check each result.
inline HRESULT SimConnect_AddToDataDefinition(HANDLE handle, SIMCONNECT_DATA_DEFINITION_ID defineId,
                                              const char* datumName, const char* unitsName, DWORD datumType,
                                              float epsilon, DWORD datumId) {
    auto f = SimConnectClient.AddToDataDefinition;
    return f ? f(handle, defineId, datumName, unitsName, datumType, epsilon, datumId) : E_FAIL;
}

inline HRESULT SimConnect_RequestDataOnSimObject(HANDLE handle, SIMCONNECT_DATA_REQUEST_ID requestId,
                                                 SIMCONNECT_DATA_DEFINITION_ID defineId,
                                                 SIMCONNECT_OBJECT_ID objectId, DWORD period, DWORD flags,
                                                 DWORD origin, DWORD interval, DWORD limit) {
    auto f = SimConnectClient.RequestDataOnSimObject;
    return f ? f(handle, requestId, defineId, objectId, period, flags, origin, interval, limit) : E_FAIL;
}

inline HRESULT SimConnect_SetDataOnSimObject(HANDLE handle, SIMCONNECT_DATA_DEFINITION_ID defineId,
                                             SIMCONNECT_OBJECT_ID objectId, DWORD flags, DWORD arrayCount,
                                             DWORD unitSizeBytes, void* data) {
    auto f = SimConnectClient.SetDataOnSimObject;
    return f ? f(handle, defineId, objectId, flags, arrayCount, unitSizeBytes, data) : E_FAIL;
}

// Success says that the event was sent, not that the simulator acted on it.
inline HRESULT SimConnect_TransmitClientEvent(HANDLE handle, SIMCONNECT_OBJECT_ID objectId,
                                              SIMCONNECT_CLIENT_EVENT_ID eventId, DWORD data,
                                              SIMCONNECT_NOTIFICATION_GROUP_ID groupId, DWORD flags) {
    auto f = SimConnectClient.TransmitClientEvent;
    return f ? f(handle, objectId, eventId, data, groupId, flags) : E_FAIL;
}
