// The module's face to the simulator: the library entry point, the exported
// ImportTable and Linkage records, the gauge "Sound" with its one element,
// the forwarding gauge routines and GaugeCallback.
#include <windows.h>

#include "../../host_sdk/gauge_sdk.h"
#include "lifecycle.h"
#include "../state/module_globals.h"
#include "sound_tick.h"
#include "status_slots.h"

enum { SOUND_BITMAP_ID = 256 };

HINSTANCE ModuleInstance = nullptr;

extern "C" {
__declspec(dllexport) MODULE_IMPORT ImportTable = {{PANELS_FUNCTION_TABLE_ID, nullptr}, {0, nullptr}};
}

extern GAUGEHDR SoundGauge;

static ELEMENT_STATIC_IMAGE SoundElement = {
    {ELEMENT_TYPE_STATIC_IMAGE, SOUND_BITMAP_ID, {0, 0}, {0, 0}, {0, 0}, &SoundGauge, nullptr,
     nullptr, nullptr, 0x83, 0, 0},
    {}};

static PELEMENT_HEADER SoundElementList = &SoundElement.header;

static PELEMENT_HEADER ElementHead() { return *SoundGauge.elementsList; }

static void FSAPI SoundQuery() { element_list_query(ElementHead()); }
static void FSAPI SoundInstall(void* resource) { element_list_install(ElementHead(), resource); }
static void FSAPI SoundInitialize() { element_list_initialize(ElementHead()); }
static void FSAPI SoundUpdate() { element_list_update(ElementHead()); }
static void FSAPI SoundGenerate(UINT32 phase) { element_list_generate(ElementHead(), phase); }
static void FSAPI SoundDraw() { element_list_plot(ElementHead()); }
static void FSAPI SoundKill() { element_list_kill(ElementHead()); }

static void FSAPI GaugeCallback(PGAUGEHDR gauge, SINT32 service, UINT_PTR /*extra*/) {
    switch (service) {
        case PANEL_SERVICE_POST_QUERY:
            LookUpStatusSlots();
            return;
        case PANEL_SERVICE_POST_INITIALIZE:
            RenameStatusSlots();
            return;
        case PANEL_SERVICE_PRE_UPDATE:
            if (TickTimerId != 0) {
                KillTimer(nullptr, TickTimerId);
                TickTimerId = 0;
            }
            if (gauge != nullptr) SoundTick(gauge);
            return;
        case PANEL_SERVICE_CONNECT_TO_WINDOW:
            SlotViewSystemMessages.Attach("ViewSystemMessages");
            SlotViewSystemMessages.Write(0);
            return;
        default:
            return;
    }
}

GAUGEHDR SoundGauge = {
    800,              // header version
    "Sound",          //
    &SoundElementList,
    SoundQuery,
    SoundInstall,
    SoundInitialize,
    SoundUpdate,
    SoundGenerate,
    SoundDraw,
    SoundKill,
    nullptr,
    10,  // default width, millimetres
    0,
    0.0f,
    0.0f,
    nullptr,
    nullptr,
    {0, 0},
    nullptr,
    nullptr,  // no mouse rectangles
    GaugeCallback,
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
__declspec(dllexport) GAUGESLINKAGE Linkage = {GAUGE_MODULE_ID, ModuleInit, ModuleDeinit, 0, 0, 0x900,
                                               {&SoundGauge, nullptr}};
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    ModuleInstance = instance;
    DisableThreadLibraryCalls(instance);
    return TRUE;
}
