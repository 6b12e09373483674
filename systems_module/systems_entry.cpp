// The module's face to the simulator: the library entry point, the exported
// ImportTable and Linkage records, the gauge "QM_Tarnwing_SystemWatch" with
// its element tree and empty mouse-area list, and SystemWatchCallback (what
// both modules write alike: host_sdk/gauge_module.h). Owns the module instance.
#include <windows.h>

#include "../host_sdk/gauge_module.h"
#include "systems_connection.h"
#include "systems_globals.h"
#include "systems_logic.h"

HINSTANCE ModuleInstance = nullptr;

KX4_EXPORT_IMPORT_TABLE()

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

// [SECTION] Gauge header and callback

// Only the service before each update does anything.
static void FSAPI SystemWatchCallback(PGAUGEHDR /*gauge*/, SINT32 service, UINT_PTR /*extra*/) {
    if (service != PANEL_SERVICE_PRE_UPDATE) return;
    if (!setupDone) SetupOnce();
    TopUpBattery();
    UpdateGMeter();
}

GAUGEHDR SystemWatchGauge =
    GaugeHeader<&SystemWatchGauge>("QM_Tarnwing_SystemWatch", &ElementList, 98 /* mm */, MouseAreas, SystemWatchCallback);

KX4_EXPORT_LINKAGE(SystemWatchGauge, SystemWatchInit, SystemWatchDeinit)

// Records the instance for every reason it is called with, where the sound
// module's records it on process attach only: the two modules' entry points
// are contracted so, and the difference is kept on purpose.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    ModuleInstance = instance;
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
