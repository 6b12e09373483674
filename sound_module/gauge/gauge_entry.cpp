// The module's face to the simulator: the library entry point, the exported
// ImportTable and Linkage records and the gauge "Sound" with its one element
// and GaugeCallback (what both modules write alike: host_sdk/gauge_module.h).
#include <windows.h>

#include "../../host_sdk/gauge_module.h"
#include "lifecycle.h"
#include "../state/module_globals.h"
#include "sound_tick.h"
#include "status_slots.h"

enum { SOUND_BITMAP_ID = 256 };

HINSTANCE ModuleInstance = nullptr;

KX4_EXPORT_IMPORT_TABLE()

extern GAUGEHDR SoundGauge;

static ELEMENT_STATIC_IMAGE SoundElement = {
    {ELEMENT_TYPE_STATIC_IMAGE, SOUND_BITMAP_ID, {0, 0}, {0, 0}, {0, 0}, &SoundGauge, nullptr,
     nullptr, nullptr, 0x83, 0, 0},
    {}};

static PELEMENT_HEADER SoundElementList = &SoundElement.header;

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

GAUGEHDR SoundGauge = GaugeHeader<&SoundGauge>("Sound", &SoundElementList, 10 /* mm */, nullptr, GaugeCallback);

KX4_EXPORT_LINKAGE(SoundGauge, ModuleInit, ModuleDeinit)

// Records the instance on process attach only, and other reasons do nothing,
// where Tarnwing's records it for every reason it is called with: the two
// modules' entry points are contracted so, and the difference is kept on purpose.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    ModuleInstance = instance;
    DisableThreadLibraryCalls(instance);
    return TRUE;
}
