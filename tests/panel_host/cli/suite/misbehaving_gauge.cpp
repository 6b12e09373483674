// A gauge module that misbehaves in its 5th update, as a faulty module
// would: built as spin.dll, whose update then never returns, and as
// crash.dll, whose update then writes through a null pointer. The tests
// fly it beside good scenarios. Owns its update count.
#include <windows.h>

#include "host_sdk/gauge_module.h"

enum { MISBEHAVING_UPDATE = 5 };

KX4_EXPORT_IMPORT_TABLE()

extern GAUGEHDR MisbehavingGauge;

static ELEMENT_STATIC_IMAGE Element = {
    {ELEMENT_TYPE_STATIC_IMAGE, 0, {0, 0}, {0, 0}, {0, 0}, &MisbehavingGauge, nullptr, nullptr, nullptr, 0, 0, 0}, {}};
static PELEMENT_HEADER ElementList = &Element.header;
static int updates = 0;

static void Misbehave() {
#if defined(KX4_SPIN)
    volatile unsigned long turns = 0;
    for (;;) turns = turns + 1;
#else
    volatile int* volatile nowhere = nullptr;  // not known to be null: a real write, not a trap
    *nowhere = 1;
#endif
}

static void FSAPI Callback(PGAUGEHDR, SINT32 service, UINT_PTR) {
    if (service == PANEL_SERVICE_PRE_UPDATE && ++updates == MISBEHAVING_UPDATE) Misbehave();
}

GAUGEHDR MisbehavingGauge = GaugeHeader<&MisbehavingGauge>("Misbehaving", &ElementList, 10 /* mm */, nullptr, Callback);

static void FSAPI ModuleInit() { updates = 0; }
static void FSAPI ModuleDeinit() {}

KX4_EXPORT_LINKAGE(MisbehavingGauge, ModuleInit, ModuleDeinit)

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
