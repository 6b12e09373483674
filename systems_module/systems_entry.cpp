// The module's face to the simulator: the library entry point, the exported
// ImportTable and Linkage records, the gauge "QM_Tarnwing_SystemWatch" with
// its element tree and empty mouse-area list, the forwarding gauge routines
// and SystemWatchCallback. Owns the module instance.
#include <windows.h>

#include "../host_sdk/gauge_sdk.h"
#include "systems_connection.h"
#include "systems_globals.h"
#include "systems_logic.h"

HINSTANCE ModuleInstance = nullptr;

extern "C" {
__declspec(dllexport) MODULE_IMPORT ImportTable = {{PANELS_FUNCTION_TABLE_ID, nullptr}, {0, nullptr}};
}

extern GAUGEHDR SystemWatchGauge;

// [SECTION] Element tree: a root image with one needle that draws nothing

static FLOAT64 FSAPI NeedleValue(ELEMENT_NEEDLE* /*element*/) { return 0.0; }

// No source variable (number 0) and no needle fields: the host calls the
// value callback and finds zeros everywhere else.
static ELEMENT_NEEDLE NeedleElement = {
    {ELEMENT_TYPE_NEEDLE, 0, {0, 0}, {0, 0}, {0, 0}, &SystemWatchGauge, nullptr, nullptr, nullptr, 0x83, 0, 0},
    {},
    {},
    NeedleValue,
    {}};

static PELEMENT_HEADER RootChildren[] = {&NeedleElement.header, nullptr};

static ELEMENT_STATIC_IMAGE RootElement = {
    {ELEMENT_TYPE_STATIC_IMAGE, 0, {0, 0}, {0, 0}, {0, 0}, &SystemWatchGauge, nullptr, RootChildren, nullptr, 1, 0, 0},
    {}};

static PELEMENT_HEADER ElementList = &RootElement.header;

// No areas: an opening, a closing and an end record.
static MOUSERECT MouseAreas[] = {
    {MOUSE_RECT_PARENT, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
    {MOUSE_RECT_END_PARENT, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
    {MOUSE_RECT_EOL, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
};

// [SECTION] Gauge routines and callback

static PELEMENT_HEADER ElementHead() { return *SystemWatchGauge.elementsList; }

static void FSAPI SystemWatchQuery() { element_list_query(ElementHead()); }
static void FSAPI SystemWatchInstall(void* resource) { element_list_install(ElementHead(), resource); }
static void FSAPI SystemWatchInitialize() { element_list_initialize(ElementHead()); }
static void FSAPI SystemWatchUpdate() { element_list_update(ElementHead()); }
static void FSAPI SystemWatchGenerate(UINT32 phase) { element_list_generate(ElementHead(), phase); }
static void FSAPI SystemWatchDraw() { element_list_plot(ElementHead()); }
static void FSAPI SystemWatchKill() { element_list_kill(ElementHead()); }

// Only the service before each update does anything.
static void FSAPI SystemWatchCallback(PGAUGEHDR /*gauge*/, SINT32 service, UINT_PTR /*extra*/) {
    if (service != PANEL_SERVICE_PRE_UPDATE) return;
    if (!setupDone) SetupOnce();
    TopUpBattery();
    UpdateGMeter();
}

GAUGEHDR SystemWatchGauge = {
    800,  // header version
    "QM_Tarnwing_SystemWatch",
    &ElementList,
    SystemWatchQuery,
    SystemWatchInstall,
    SystemWatchInitialize,
    SystemWatchUpdate,
    SystemWatchGenerate,
    SystemWatchDraw,
    SystemWatchKill,
    nullptr,
    98,  // default width, millimetres
    0,
    0.0f,
    0.0f,
    nullptr,
    nullptr,
    {0, 0},
    nullptr,
    MouseAreas,
    SystemWatchCallback,
    0,
    nullptr,  // parameter string: the host fills it
    nullptr,
    0,
    nullptr,
    {0, 0},
    {},
    0,
    nullptr,
};

extern "C" {
__declspec(dllexport) GAUGESLINKAGE Linkage = {GAUGE_MODULE_ID, SystemWatchInit, SystemWatchDeinit, 0, 0, 0x900,
                                               {&SystemWatchGauge, nullptr}};
}

// Records the instance for every reason it is called with.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    ModuleInstance = instance;
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
