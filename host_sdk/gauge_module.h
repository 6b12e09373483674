// What both gauge modules write alike toward the simulator: the exported
// ImportTable and Linkage records, and a one-gauge header in the SDK's field
// order whose routines hand the gauge's element list to the host's
// element-list functions. A module includes it from its entry file only (the
// macros define the exported records) and writes its own DllMain.
#pragma once

#include "gauge_sdk.h"

enum : UINT32 {
    GAUGE_HEADER_VERSION = 800,
    LINKAGE_MODULE_VERSION = 0x900,
};

// The gauge routines of the header at Gauge: each calls the host's
// element-list function of its name on the gauge's list, read afresh because
// the host may write the list's head.
template <GAUGEHDR* Gauge>
struct GaugeElementRoutines {
    static PELEMENT_HEADER Head() { return *Gauge->elementsList; }
    static void FSAPI Query() { element_list_query(Head()); }
    static void FSAPI Install(void* resource) { element_list_install(Head(), resource); }
    static void FSAPI Initialize() { element_list_initialize(Head()); }
    static void FSAPI Update() { element_list_update(Head()); }
    static void FSAPI Generate(UINT32 phase) { element_list_generate(Head(), phase); }
    static void FSAPI Draw() { element_list_plot(Head()); }
    static void FSAPI Kill() { element_list_kill(Head()); }
};

// The header of the gauge at Gauge, all 30 fields in order; what a module
// does not give is 0 (the host fills the parameter string). Constant, so the
// record is in place before the host reads it.
template <GAUGEHDR* Gauge>
constexpr GAUGEHDR GaugeHeader(const char* name, PELEMENT_HEADER* elementsList, UINT32 widthMm,
                               MOUSERECT* mouseAreas, GAUGE_CALLBACK callback) {
    using Routines = GaugeElementRoutines<Gauge>;
    return GAUGEHDR{
        GAUGE_HEADER_VERSION,  //  1 header version
        name,                  //  2 gauge name
        elementsList,          //  3 the element list's head pointer
        Routines::Query,       //  4-10 gauge routines
        Routines::Install,
        Routines::Initialize,
        Routines::Update,
        Routines::Generate,
        Routines::Draw,
        Routines::Kill,
        nullptr,   // 11 reserved
        widthMm,   // 12 default width, millimetres
        0,         // 13 default height, millimetres
        0.0f,      // 14 x adjustment
        0.0f,      // 15 y adjustment
        nullptr,   // 16 reserved
        nullptr,   // 17 reserved
        {0, 0},    // 18 position
        nullptr,   // 19 reserved
        mouseAreas,  // 20 mouse-area list, or null
        callback,  // 21 service callback
        0,         // 22 user data
        nullptr,   // 23 parameter string: the host fills it
        nullptr,   // 24 usage text
        0,         // 25 reserved
        nullptr,   // 26 reserved
        {0, 0},    // 27 size
        {},        // 28 user area
        0,         // 29 flags
        nullptr,   // 30 reserved
    };
}

// The exported ImportTable: the host writes its function table's address
// into the first entry before any other call.
#define KX4_EXPORT_IMPORT_TABLE()                                                          \
    extern "C" {                                                                           \
    __declspec(dllexport) MODULE_IMPORT ImportTable = {{PANELS_FUNCTION_TABLE_ID, nullptr}, \
                                                       {0, nullptr}};                      \
    }

// The exported Linkage of a module with one gauge.
#define KX4_EXPORT_LINKAGE(gauge, moduleInit, moduleDeinit)                                            \
    extern "C" {                                                                                       \
    __declspec(dllexport) GAUGESLINKAGE Linkage = {GAUGE_MODULE_ID, moduleInit, moduleDeinit, 0, 0,     \
                                                   LINKAGE_MODULE_VERSION, {&(gauge), nullptr}};        \
    }
