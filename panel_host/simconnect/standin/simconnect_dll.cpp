// The stand-in SimConnect.dll: every export passes its call to the SimConnect
// server of the host process (panel_host/simconnect/simconnect_server.h). Without a
// server each call fails with E_FAIL, as SimConnect does when no simulator
// runs. Owns one cached pointer to the server's table.
// Built with KX4_SIMCONNECT_WITHOUT_DATA it lacks the SimObject data calls,
// as a SimConnect.dll missing entry points: for tests of a partial binding.
#include <windows.h>

#include <stdlib.h>  // strtoul, strtoull

#include "simconnect_bridge.h"

// Each export asks Bridge() for the table, checks that its own entry is filled and calls through
// that pointer on the caller's thread, so the arguments and the HRESULT cross as they are.
// Bridge() reads the environment until a table passes its checks and then answers from
// CachedBridge. FORWARD holds this sequence for the exports that have no output to clear on
// failure; SimConnect_Open spells it out. Connection handles are neither checked nor stored here,
// so their meaning is wholly the server's.
#define SIMCONNECT_EXPORT extern "C" __declspec(dllexport) HRESULT __stdcall

// Holds only a table that passed every check in Bridge(). Nothing resets it, so the host's table
// must stay valid at the same address for as long as exports can be called; changing the variable
// later has no effect.
static const SimConnectBridge* CachedBridge = nullptr;

// The host may set its server up after this library was loaded, so a missing
// server is looked for again at the next call.
static const SimConnectBridge* Bridge() {
    // Once a table is known, a call costs one pointer test and no environment read; process id,
    // size and version are not checked again.
    if (CachedBridge != nullptr) return CachedBridge;
    // The longest expected text is 10 decimal digits, a colon and 16 hex digits, 27 characters, so
    // 64 bytes leave ample room.
    char text[64] = {};
    DWORD length = GetEnvironmentVariableA(KX4_SIMCONNECT_SERVER_VARIABLE, text, sizeof(text));
    // The call returns 0 when the variable is missing, and the size it needs when the text does
    // not fit. In that second case the buffer holds nothing usable, hence the upper bound as well.
    if (length == 0 || length >= sizeof(text)) return nullptr;
    char* rest = nullptr;
    // Parsing stops at the first character that is no digit: "4242:7FF612340000" gives 4242 and
    // leaves rest at the colon. Text without leading digits gives 0, which does not match a
    // running process's id.
    unsigned long processId = strtoul(text, &rest, 10);
    if (rest == nullptr || *rest != ':' || processId != GetCurrentProcessId()) return nullptr;
    // The 64-bit parse is needed because unsigned long has 32 bits on Windows and would lose the
    // upper half of an address. Text without hex digits gives 0, which the null test below turns
    // away.
    auto bridge = reinterpret_cast<const SimConnectBridge*>(static_cast<uintptr_t>(strtoull(rest + 1, nullptr, 16)));
    // The size must match exactly, so a host built with more or fewer entries is refused before
    // any entry is called through a wrong offset. The version covers changes that keep the size.
    if (bridge == nullptr || bridge->sizeBytes != sizeof(SimConnectBridge)) return nullptr;
    if (bridge->version != SIMCONNECT_BRIDGE_VERSION) return nullptr;
    CachedBridge = bridge;
    return bridge;
}

// Expands to a declaration and two returns, so it has to be the whole body of an export. The
// entry's own null test lets a server leave single functions out: those fail while the others
// work.
#define FORWARD(entry, ...)                    \
    const SimConnectBridge* bridge = Bridge(); \
    if (bridge == nullptr || bridge->entry == nullptr) return E_FAIL; \
    return bridge->entry(__VA_ARGS__)

SIMCONNECT_EXPORT SimConnect_Open(HANDLE* handle, LPCSTR name, HWND window, DWORD userEventWin32,
                                  HANDLE eventHandle, DWORD configIndex) {
    const SimConnectBridge* bridge = Bridge();
    if (bridge == nullptr || bridge->Open == nullptr) {
        // Clears the caller's handle, so that code which overlooks the failure does not go on with
        // a stale or uninitialized one.
        if (handle != nullptr) *handle = nullptr;
        return E_FAIL;
    }
    return bridge->Open(handle, name, window, userEventWin32, eventHandle, configIndex);
}

SIMCONNECT_EXPORT SimConnect_Close(HANDLE handle) { FORWARD(Close, handle); }

// The callback and its context go to the server untouched; this library never calls the callback
// itself.
SIMCONNECT_EXPORT SimConnect_CallDispatch(HANDLE handle, DispatchProc proc, void* context) {
    FORWARD(CallDispatch, handle, proc, context);
}

SIMCONNECT_EXPORT SimConnect_SubscribeToSystemEvent(HANDLE handle, SIMCONNECT_CLIENT_EVENT_ID eventId,
                                                    const char* systemEventName) {
    FORWARD(SubscribeToSystemEvent, handle, eventId, systemEventName);
}

SIMCONNECT_EXPORT SimConnect_UnsubscribeFromSystemEvent(HANDLE handle, SIMCONNECT_CLIENT_EVENT_ID eventId) {
    FORWARD(UnsubscribeFromSystemEvent, handle, eventId);
}

SIMCONNECT_EXPORT SimConnect_RequestSystemState(HANDLE handle, SIMCONNECT_DATA_REQUEST_ID requestId,
                                                const char* state) {
    FORWARD(RequestSystemState, handle, requestId, state);
}

SIMCONNECT_EXPORT SimConnect_MapClientEventToSimEvent(HANDLE handle, SIMCONNECT_CLIENT_EVENT_ID eventId,
                                                      const char* eventName) {
    FORWARD(MapClientEventToSimEvent, handle, eventId, eventName);
}

SIMCONNECT_EXPORT SimConnect_AddClientEventToNotificationGroup(HANDLE handle,
                                                               SIMCONNECT_NOTIFICATION_GROUP_ID groupId,
                                                               SIMCONNECT_CLIENT_EVENT_ID eventId,
                                                               BOOL maskable) {
    FORWARD(AddClientEventToNotificationGroup, handle, groupId, eventId, maskable);
}

SIMCONNECT_EXPORT SimConnect_SetNotificationGroupPriority(HANDLE handle, SIMCONNECT_NOTIFICATION_GROUP_ID groupId,
                                                          DWORD priority) {
    FORWARD(SetNotificationGroupPriority, handle, groupId, priority);
}

SIMCONNECT_EXPORT SimConnect_MapInputEventToClientEvent(HANDLE handle, SIMCONNECT_INPUT_GROUP_ID groupId,
                                                        const char* inputDefinition,
                                                        SIMCONNECT_CLIENT_EVENT_ID downEventId, DWORD downValue,
                                                        SIMCONNECT_CLIENT_EVENT_ID upEventId, DWORD upValue,
                                                        BOOL maskable) {
    FORWARD(MapInputEventToClientEvent, handle, groupId, inputDefinition, downEventId, downValue, upEventId,
            upValue, maskable);
}

SIMCONNECT_EXPORT SimConnect_SetInputGroupPriority(HANDLE handle, SIMCONNECT_INPUT_GROUP_ID groupId,
                                                   DWORD priority) {
    FORWARD(SetInputGroupPriority, handle, groupId, priority);
}

SIMCONNECT_EXPORT SimConnect_SetInputGroupState(HANDLE handle, SIMCONNECT_INPUT_GROUP_ID groupId, DWORD state) {
    FORWARD(SetInputGroupState, handle, groupId, state);
}

#ifndef KX4_SIMCONNECT_WITHOUT_DATA
// When these three exports are compiled out, GetProcAddress returns null for their names while the
// remaining exports still resolve.
SIMCONNECT_EXPORT SimConnect_AddToDataDefinition(HANDLE handle, SIMCONNECT_DATA_DEFINITION_ID defineId,
                                                 const char* datumName, const char* unitsName, DWORD datumType,
                                                 float epsilon, DWORD datumId) {
    FORWARD(AddToDataDefinition, handle, defineId, datumName, unitsName, datumType, epsilon, datumId);
}

SIMCONNECT_EXPORT SimConnect_RequestDataOnSimObject(HANDLE handle, SIMCONNECT_DATA_REQUEST_ID requestId,
                                                    SIMCONNECT_DATA_DEFINITION_ID defineId,
                                                    SIMCONNECT_OBJECT_ID objectId, DWORD period, DWORD flags,
                                                    DWORD origin, DWORD interval, DWORD limit) {
    FORWARD(RequestDataOnSimObject, handle, requestId, defineId, objectId, period, flags, origin, interval, limit);
}

// The data pointer is handed on without a copy, and arrayCount and unitSizeBytes are not checked
// against it here.
SIMCONNECT_EXPORT SimConnect_SetDataOnSimObject(HANDLE handle, SIMCONNECT_DATA_DEFINITION_ID defineId,
                                                SIMCONNECT_OBJECT_ID objectId, DWORD flags, DWORD arrayCount,
                                                DWORD unitSizeBytes, void* data) {
    FORWARD(SetDataOnSimObject, handle, defineId, objectId, flags, arrayCount, unitSizeBytes, data);
}
#endif

SIMCONNECT_EXPORT SimConnect_TransmitClientEvent(HANDLE handle, SIMCONNECT_OBJECT_ID objectId,
                                                 SIMCONNECT_CLIENT_EVENT_ID eventId, DWORD data,
                                                 SIMCONNECT_NOTIFICATION_GROUP_ID groupId, DWORD flags) {
    FORWARD(TransmitClientEvent, handle, objectId, eventId, data, groupId, flags);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // No work is done per thread, so the notifications for starting and ending threads are
    // switched off. Attaching succeeds even without a server; the lack of one shows only in the
    // calls.
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
