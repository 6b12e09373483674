// SimConnect bound at run time, so the module loads and works without it:
// on 32-bit inside an activation context made from the module's own
// manifest, on 64-bit from the module's folder or the normal search. Owns the
// link record, the system-event handling, and the host key events that stand
// in for SimConnect's sound switch.
#include "simconnect_link.h"

#include <stdio.h>   // snprintf
#include <stdlib.h>  // calloc, free

#include "../state/sound_table.h"
#include "../config/host_info.h"
#include "../state/module_globals.h"
#include "../processing/flight_recording.h"
#include "../processing/sim_status.h"
#include "../../host_sdk/key_events.h"
#include "../../host_sdk/simconnect_library.h"

int SimConnectReady = 0;
int KeyHandlerRegistered = 0;

enum ClientEvent { EventSound = 0, EventPause = 1, EventView = 2, EventSimStart = 4, EventSimStop = 5 };

struct SimConnectLink {
    HANDLE handle;
    int isOpen;
    HMODULE library;
    SimConnect_Open_Fn open;
    SimConnect_Close_Fn close;
    SimConnect_SubscribeToSystemEvent_Fn subscribeToSystemEvent;
    SimConnect_UnsubscribeFromSystemEvent_Fn unsubscribeFromSystemEvent;
    SimConnect_CallDispatch_Fn callDispatch;
    SimConnect_RequestSystemState_Fn requestSystemState;
};

static SimConnectLink* Link = nullptr;

template <typename Fn>
static Fn EntryPoint(HMODULE library, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

static void LookUpEntryPoints(SimConnectLink* link) {
    HMODULE l = link->library;
    link->open = EntryPoint<SimConnect_Open_Fn>(l, "SimConnect_Open");
    link->close = EntryPoint<SimConnect_Close_Fn>(l, "SimConnect_Close");
    link->subscribeToSystemEvent =
        EntryPoint<SimConnect_SubscribeToSystemEvent_Fn>(l, "SimConnect_SubscribeToSystemEvent");
    link->unsubscribeFromSystemEvent =
        EntryPoint<SimConnect_UnsubscribeFromSystemEvent_Fn>(l, "SimConnect_UnsubscribeFromSystemEvent");
    link->callDispatch = EntryPoint<SimConnect_CallDispatch_Fn>(l, "SimConnect_CallDispatch");
    link->requestSystemState = EntryPoint<SimConnect_RequestSystemState_Fn>(l, "SimConnect_RequestSystemState");
}

// Looks the entry points of the loaded library up and opens the connection.
// An attempt that did not open keeps nothing: every later attempt loads the
// library again, and a reference kept each time would pin it in the
// simulator's process for good.
static void OpenLoadedLibrary(const char* modulePath) {
    LookUpEntryPoints(Link);
    HRESULT result =
        Link->open ? Link->open(&Link->handle, modulePath, nullptr, 0, nullptr, SIMCONNECT_OPEN_CONFIGINDEX_LOCAL)
                   : -1;
    Link->isOpen = result >= 0 ? 1 : 0;
    if (Link->isOpen) return;
    FreeLibrary(Link->library);
    *Link = SimConnectLink{};
}

#ifdef _WIN64

// A 64-bit simulator has no side-by-side SimConnect assembly (and the module
// carries no manifest): SimConnect.dll is the one beside the module, else the
// one the system's normal search finds, as an aircraft's other 64-bit
// modules bind it.
static void BindLibrary(const char* modulePath) {
    Link->library = LoadSimConnectLibrary(ModuleInstance);
    if (Link->library != nullptr) OpenLoadedLibrary(modulePath);
}

#else

enum { MANIFEST_RESOURCE_ID = 101 };

static_assert(sizeof(ACTCTXA) == 32, "the activation context description of a 32-bit module");

// One binding attempt under the manifest stored as resourceName.
static void TryManifest(const char* modulePath, const char* resourceName) {
    ACTCTXA description = {};
    description.cbSize = sizeof(description);
    description.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    description.lpSource = modulePath;
    description.lpResourceName = resourceName;
    HANDLE context = CreateActCtxA(&description);
    if (context == INVALID_HANDLE_VALUE) return;
    ULONG_PTR cookie = 0;
    if (!ActivateActCtx(context, &cookie)) {
        ReleaseActCtx(context);
        return;
    }
    Link->library = LoadLibraryA("SimConnect.dll");
    if (Link->library != nullptr) OpenLoadedLibrary(modulePath);
    DeactivateActCtx(0, cookie);
    ReleaseActCtx(context);
}

// 32-bit simulators install SimConnect as a side-by-side assembly, which the
// module's manifest names; the manifest is tried under each name it may be
// stored as.
static void BindLibrary(const char* modulePath) {
    const char* names[] = {"RT_MANIFEST", "IDR_RT_MANIFEST1", MAKEINTRESOURCEA(MANIFEST_RESOURCE_ID)};
    for (const char* name : names) {
        if (Link->isOpen) break;
        TryManifest(modulePath, name);
    }
}

#endif

bool BindSimConnect() {
    if (Link != nullptr && Link->isOpen) return true;
    if (Link == nullptr || ModuleInstance == nullptr) return false;
    char modulePath[TEXT_SIZE] = "";
    // A cut path could name another file, and on older systems has no end.
    DWORD length = GetModuleFileNameA(ModuleInstance, modulePath, TEXT_SIZE);
    if (length == 0 || length >= TEXT_SIZE) return false;
    BindLibrary(modulePath);
    return Link->isOpen != 0;
}

static bool SubscribeSystemEvents() {
    if (Link->subscribeToSystemEvent == nullptr) return false;
    struct Subscription {
        DWORD clientEvent;
        const char* name;
    } subscriptions[] = {{EventPause, "Pause"},
                         {EventSound, "Sound"},
                         {EventView, "View"},
                         {EventSimStart, "SimStart"},
                         {EventSimStop, "SimStop"}};
    for (const Subscription& s : subscriptions) {
        if (Link->subscribeToSystemEvent(Link->handle, s.clientEvent, s.name) < 0) return false;
    }
    return true;
}

static bool OpenAndSubscribe() {
    if (!BindSimConnect()) return false;
    if (Link->callDispatch == nullptr) return false;
    if (Link->callDispatch(Link->handle, OnSimConnectMessage, nullptr) < 0) return false;
    return SubscribeSystemEvents();
}

// A failed opening closes what it opened and frees its link, so that the
// next attempt starts clean instead of leaving a connection behind.
int OpenSimConnectLink() {
    CloseSimConnectLink();
    Link = static_cast<SimConnectLink*>(calloc(1, sizeof(SimConnectLink)));
    if (Link == nullptr) return 0;
    if (OpenAndSubscribe()) return 1;
    CloseSimConnectLink();
    return 0;
}

void CloseSimConnectLink() {
    if (Link == nullptr) return;
    if (Link->isOpen) {
        if (Link->close) Link->close(Link->handle);
        Link->handle = nullptr;
        FreeLibrary(Link->library);
        *Link = SimConnectLink{};
    }
    free(Link);
    Link = nullptr;
}

static void OnViewEvent(DWORD data) {
    SlotViewSystemStatus.LookUp();
    SlotViewSystemStatus.Write(static_cast<double>(data));
    double messages = SlotViewSystemMessages.Read();
    if (FlightRecording) RecordSlotRead(SlotViewSystemMessages);
    if (!(messages > 0)) return;  // NaN shows nothing either
    char text[32];  // fits any 32-bit number
    snprintf(text, sizeof(text), "View Status: %d", static_cast<int>(data));
    MessageBoxA(nullptr, text, "kvz_fsx_xml_sound", MB_ICONWARNING);
}

void CALLBACK OnSimConnectMessage(SIMCONNECT_RECV* message, DWORD sizeBytes, void*) {
    // A message is the peer's input: nothing is read beyond what arrived.
    if (message == nullptr || sizeBytes < sizeof(SIMCONNECT_RECV)) return;
    // The simulator quits: a recorded flight hears of it; the link stays until the module stops.
    if (message->dwID == SIMCONNECT_RECV_ID_QUIT) RecordSimConnectQuit();
    if (message->dwID != SIMCONNECT_RECV_ID_EVENT || sizeBytes < sizeof(SIMCONNECT_RECV_EVENT)) return;
    const SIMCONNECT_RECV_EVENT* event = reinterpret_cast<const SIMCONNECT_RECV_EVENT*>(message);
    const char* name = nullptr;
    switch (event->uEventID) {
        case EventSound:
            SoundOn = static_cast<int32_t>(event->dwData & 1);
            name = "Sound";
            break;
        case EventPause:
            SimPaused = event->dwData;
            name = "Pause";
            break;
        case EventView:
            OnViewEvent(event->dwData);
            name = "View";
            break;
        case EventSimStart:
            if (SoundTable != nullptr && OutputMuted != 0 && SilenceWanted == 0 && UserMuted == 0) RestoreOutput();
            name = "SimStart";
            break;
        case EventSimStop:
            SilenceOutput();
            name = "SimStop";
            break;
        default: return;
    }
    RecordSystemEvent(name, event->dwData);
}

void OnSoundKeyEvent(ID32 eventId, UINT32 value, void*) {
    RecordKeyEvent(eventId, value);
    switch (eventId) {
        case KEY_SOUND_TOGGLE:
            SoundOn = static_cast<int32_t>(1u - static_cast<uint32_t>(SoundOn));
            SlotFSSoundIsOn.Write(SoundOn);
            return;
        case KEY_SOUND_SET:
            SoundOn = static_cast<int32_t>(value);
            SlotFSSoundIsOn.Write(static_cast<int32_t>(value));
            return;
        case KEY_SOUND_ON:
            SoundOn = 1;
            SlotFSSoundIsOn.Write(1);
            return;
        case KEY_SOUND_OFF:
            SoundOn = 0;
            SlotFSSoundIsOn.Write(0);
            return;
        default: return;
    }
}

void TrySimConnectBlock() {
    SlotSimConnected.Attach("SimConnected");
    if (!SimConnectReady) SimConnectReady = OpenSimConnectLink();
    SlotSimConnected.LookUp();
    SlotSimConnected.Write(SimConnectReady ? 1 : 0);
    SlotViewSystemStatus.Attach("ViewSystemStatus");
    SlotViewSystemMessages.Attach("ViewSystemMessages");
}

void RegisterKeyFallback(bool triggerSoundOn) {
    if (SimConnectReady || KeyHandlerRegistered) return;
    register_key_event_handler(OnSoundKeyEvent, nullptr);
    if (triggerSoundOn) {
        RecordOwnKeyEvent(KEY_SOUND_ON);
        trigger_key_event(KEY_SOUND_ON, 0);
    }
    KeyHandlerRegistered = 1;
}

void UnregisterKeyFallback() {
    if (!KeyHandlerRegistered) return;
    unregister_key_event_handler(OnSoundKeyEvent, nullptr);
    KeyHandlerRegistered = 0;
}

void ConfigHostStep() {
    if (HostMajorVersion == 10 || HostMajorVersion == 1 || HostMajorVersion == 2) {
        TrySimConnectBlock();
    } else if (HostMajorVersion == 9) {
        LegacyHost = 1;
    }
    // Other versions bind SimConnect at the start-up attempt, a tick later.
    RegisterKeyFallback(true);
    RereadModulePath();
}
