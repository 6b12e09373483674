// SimConnect as both modules speak it: identifiers, constants, the message
// records they read and the entry points they bind at run time from
// SimConnect.dll (stdcall, exported under their plain names).
// Written from our interface description; shared by both modules and panelhost.
#pragma once

#include <windows.h>
#include <stdint.h>

// Lays out, in 32-bit words and raw function pointers, what passes between a module and
// SimConnect.dll. A caller opens a connection, hands the resulting handle to the later calls, and
// picks its own numbers for events, groups, definitions and requests. Answers come back through a
// DispatchProc, which reads dwID in the common header and then treats the same bytes as the larger
// record for that kind. Values, field order, packing and argument lists must match the library
// exactly, because only these declarations tie the two together at run time.
typedef DWORD SIMCONNECT_CLIENT_EVENT_ID;
typedef DWORD SIMCONNECT_NOTIFICATION_GROUP_ID;
typedef DWORD SIMCONNECT_INPUT_GROUP_ID;
typedef DWORD SIMCONNECT_DATA_DEFINITION_ID;
typedef DWORD SIMCONNECT_DATA_REQUEST_ID;
typedef DWORD SIMCONNECT_OBJECT_ID;

// The fixed DWORD base lets 0xFFFFFFFF fit and pass to DWORD parameters without a sign change. A
// lower priority number ranks higher, so a group at 10000000 sees an event before one at
// 1900000000.
enum : DWORD {
    SIMCONNECT_UNUSED = 0xFFFFFFFFu,
    SIMCONNECT_OBJECT_ID_USER = 0,
    SIMCONNECT_OPEN_CONFIGINDEX_LOCAL = 0xFFFFFFFFu,  // -1: local connection
    SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE = 10000000u,
    SIMCONNECT_GROUP_PRIORITY_STANDARD = 1900000000u,
    // Given to TransmitClientEvent, this makes its groupId argument a priority number instead of
    // the id of a group.
    SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY = 16u,
    SIMCONNECT_STATE_OFF = 0,
    SIMCONNECT_STATE_ON = 1,
    SIMCONNECT_DATA_REQUEST_FLAG_CHANGED = 1,
};

// A datum's type (AddToDataDefinition).
enum : DWORD {
    // The type fixes the bytes a datum takes in the message: 4 for INT32 and FLOAT32, 8 for INT64
    // and FLOAT64. A struct laid over the data must follow the same sizes and order.
    SIMCONNECT_DATATYPE_INT32 = 1,
    SIMCONNECT_DATATYPE_INT64 = 2,
    SIMCONNECT_DATATYPE_FLOAT32 = 3,
    SIMCONNECT_DATATYPE_FLOAT64 = 4,
};

// How often a data request is answered (RequestDataOnSimObject).
enum : DWORD {
    // The numbers are SimConnect's own, so the gap at 2 must stay.
    SIMCONNECT_PERIOD_NEVER = 0,
    SIMCONNECT_PERIOD_ONCE = 1,
    SIMCONNECT_PERIOD_SIM_FRAME = 3,
};

// Exception numbers of the exception message (its first word after the header).
enum : DWORD {
    // These arrive later, as messages: a call can return S_OK and still be refused by the server,
    // so a good HRESULT alone does not prove that an id or a type was accepted.
    SIMCONNECT_EXCEPTION_SIZE_MISMATCH = 2,
    SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID = 3,
    SIMCONNECT_EXCEPTION_INVALID_DATA_TYPE = 15,
    SIMCONNECT_EXCEPTION_INVALID_OBJECT_ID = 20,
};

// Message kinds (dwID).
enum : DWORD {
    SIMCONNECT_RECV_ID_NULL = 0,
    SIMCONNECT_RECV_ID_EXCEPTION = 1,
    SIMCONNECT_RECV_ID_OPEN = 2,
    SIMCONNECT_RECV_ID_QUIT = 3,
    SIMCONNECT_RECV_ID_EVENT = 4,
    SIMCONNECT_RECV_ID_SIMOBJECT_DATA = 8,
    SIMCONNECT_RECV_ID_SYSTEM_STATE = 15,
};

#pragma pack(push, 4)

struct SIMCONNECT_RECV {
    DWORD dwSize;
    DWORD dwVersion;
    DWORD dwID;
};

// The header is the first member, not a base class, so it sits at offset 0 and a SIMCONNECT_RECV
// pointer can be cast to this record once dwID says EVENT.
struct SIMCONNECT_RECV_EVENT {
    SIMCONNECT_RECV header;
    DWORD uGroupID;
    DWORD uEventID;
    DWORD dwData;
};

// The data itself starts at byte 40.
struct SIMCONNECT_RECV_SIMOBJECT_DATA {
    SIMCONNECT_RECV header;
    DWORD dwRequestID;
    DWORD dwObjectID;
    DWORD dwDefineID;
    DWORD dwFlags;
    DWORD dwentrynumber;
    DWORD dwoutof;
    DWORD dwDefineCount;
    // First word of the payload, not a value in itself: take its address. The offset is the
    // 12-byte header plus seven DWORDs, 12 + 28 = 40; sizeof the record is 44 and so does not mark
    // where the data begins.
    DWORD dwData;
};

#pragma pack(pop)

enum : DWORD { SIMCONNECT_OBJECT_DATA_OFFSET = 40 };

// CALLBACK is stdcall, so a 32-bit handler must be declared that way too or the stack is left
// unbalanced. Read or copy the record before the handler returns.
typedef void(CALLBACK* DispatchProc)(SIMCONNECT_RECV* data, DWORD sizeBytes, void* context);

// Entry points, by their exported names.
typedef HRESULT(__stdcall* SimConnect_Open_Fn)(HANDLE* handle, LPCSTR name, HWND window,
                                               DWORD userEventWin32, HANDLE eventHandle,
                                               DWORD configIndex);
typedef HRESULT(__stdcall* SimConnect_Close_Fn)(HANDLE handle);
typedef HRESULT(__stdcall* SimConnect_CallDispatch_Fn)(HANDLE handle, DispatchProc proc,
                                                       void* context);
typedef HRESULT(__stdcall* SimConnect_SubscribeToSystemEvent_Fn)(HANDLE handle,
                                                                 SIMCONNECT_CLIENT_EVENT_ID eventId,
                                                                 const char* systemEventName);
typedef HRESULT(__stdcall* SimConnect_UnsubscribeFromSystemEvent_Fn)(
    HANDLE handle, SIMCONNECT_CLIENT_EVENT_ID eventId);
typedef HRESULT(__stdcall* SimConnect_RequestSystemState_Fn)(HANDLE handle,
                                                             SIMCONNECT_DATA_REQUEST_ID requestId,
                                                             const char* state);
typedef HRESULT(__stdcall* SimConnect_MapClientEventToSimEvent_Fn)(
    HANDLE handle, SIMCONNECT_CLIENT_EVENT_ID eventId, const char* eventName);
typedef HRESULT(__stdcall* SimConnect_AddClientEventToNotificationGroup_Fn)(
    HANDLE handle, SIMCONNECT_NOTIFICATION_GROUP_ID groupId, SIMCONNECT_CLIENT_EVENT_ID eventId,
    BOOL maskable);
typedef HRESULT(__stdcall* SimConnect_SetNotificationGroupPriority_Fn)(
    HANDLE handle, SIMCONNECT_NOTIFICATION_GROUP_ID groupId, DWORD priority);
// One input definition can raise two client events, on press and on release, each with its own
// value; SIMCONNECT_UNUSED as upEventId leaves the release without one.
typedef HRESULT(__stdcall* SimConnect_MapInputEventToClientEvent_Fn)(
    HANDLE handle, SIMCONNECT_INPUT_GROUP_ID groupId, const char* inputDefinition,
    SIMCONNECT_CLIENT_EVENT_ID downEventId, DWORD downValue, SIMCONNECT_CLIENT_EVENT_ID upEventId,
    DWORD upValue, BOOL maskable);
typedef HRESULT(__stdcall* SimConnect_SetInputGroupPriority_Fn)(HANDLE handle,
                                                                SIMCONNECT_INPUT_GROUP_ID groupId,
                                                                DWORD priority);
typedef HRESULT(__stdcall* SimConnect_SetInputGroupState_Fn)(HANDLE handle,
                                                             SIMCONNECT_INPUT_GROUP_ID groupId,
                                                             DWORD state);
// Called once per datum; the order of the calls is the order of the values in the payload. With
// the CHANGED flag, epsilon is the smallest change that counts.
typedef HRESULT(__stdcall* SimConnect_AddToDataDefinition_Fn)(
    HANDLE handle, SIMCONNECT_DATA_DEFINITION_ID defineId, const char* datumName,
    const char* unitsName, DWORD datumType, float epsilon, DWORD datumId);
// The last three arguments count periods: all 0 means start at once, answer in every period and go
// on without end.
typedef HRESULT(__stdcall* SimConnect_RequestDataOnSimObject_Fn)(
    HANDLE handle, SIMCONNECT_DATA_REQUEST_ID requestId, SIMCONNECT_DATA_DEFINITION_ID defineId,
    SIMCONNECT_OBJECT_ID objectId, DWORD period, DWORD flags, DWORD origin, DWORD interval,
    DWORD limit);
typedef HRESULT(__stdcall* SimConnect_SetDataOnSimObject_Fn)(
    HANDLE handle, SIMCONNECT_DATA_DEFINITION_ID defineId, SIMCONNECT_OBJECT_ID objectId,
    DWORD flags, DWORD arrayCount, DWORD unitSizeBytes, void* data);
typedef HRESULT(__stdcall* SimConnect_TransmitClientEvent_Fn)(
    HANDLE handle, SIMCONNECT_OBJECT_ID objectId, SIMCONNECT_CLIENT_EVENT_ID eventId, DWORD data,
    SIMCONNECT_NOTIFICATION_GROUP_ID groupId, DWORD flags);

// Every entry point above as X(Name), for SimConnect_<Name> and its type
// SimConnect_<Name>_Fn: the one list from which a module's table of bound
// entry points (simconnect_client.h) and the stand-in's table of its
// server's (panel_host/simconnect/standin/simconnect_bridge.h) are made.
#define SIMCONNECT_FUNCTIONS(X)           \
    X(Open)                               \
    X(Close)                              \
    X(CallDispatch)                       \
    X(SubscribeToSystemEvent)             \
    X(UnsubscribeFromSystemEvent)         \
    X(RequestSystemState)                 \
    X(MapClientEventToSimEvent)           \
    X(AddClientEventToNotificationGroup)  \
    X(SetNotificationGroupPriority)       \
    X(MapInputEventToClientEvent)         \
    X(SetInputGroupPriority)              \
    X(SetInputGroupState)                 \
    X(AddToDataDefinition)                \
    X(RequestDataOnSimObject)             \
    X(SetDataOnSimObject)                 \
    X(TransmitClientEvent)
