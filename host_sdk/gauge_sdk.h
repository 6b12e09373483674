// The simulator's gauge interface as the modules and the stand-in host see it:
// the exported records (ImportTable, Linkage), the gauge header and element
// records, the host function table and typed wrappers that keep the host's names.
// Written from our interface description; shared by both modules and panelhost.
#pragma once

#include <windows.h>
#include <stdint.h>

// [SECTION] Basic types and calling conventions
// [SECTION] Gauge header and element records
// [SECTION] Exported records
// [SECTION] Host function table
// [SECTION] Call wrappers (modules only)

// [SECTION] Basic types and calling conventions ------------------------------

// Module start/stop, gauge routines, the service callback and every function
// table entry are stdcall; the key-event handler is a plain cdecl function.
#define FSAPI __stdcall

typedef int32_t SINT32;
typedef uint32_t UINT32;
typedef float FLOAT32;
typedef double FLOAT64;
typedef int32_t ID;
typedef uint32_t ID32;
typedef int32_t ERR;
typedef const char* PCSTRINGZ;

// Service numbers the modules act on.
enum : SINT32 {
    PANEL_SERVICE_POST_QUERY = 1,
    PANEL_SERVICE_POST_INSTALL = 3,
    PANEL_SERVICE_POST_INITIALIZE = 5,
    PANEL_SERVICE_PRE_UPDATE = 6,
    PANEL_SERVICE_PRE_KILL = 10,
    PANEL_SERVICE_CONNECT_TO_WINDOW = 14,
};

// Element kinds of the host's element enumeration.
enum : UINT32 {
    ELEMENT_TYPE_STATIC_IMAGE = 0,
    ELEMENT_TYPE_NEEDLE = 1,
};

#pragma pack(push, 4)

// [SECTION] Gauge header and element records ---------------------------------

struct GAUGEHDR;
typedef GAUGEHDR* PGAUGEHDR;

typedef void(FSAPI* QUERY_ROUTINE)(void);
typedef void(FSAPI* INSTALL_ROUTINE)(void* resourceFileHandle);
typedef void(FSAPI* INITIALIZE_ROUTINE)(void);
typedef void(FSAPI* UPDATE_ROUTINE)(void);
typedef void(FSAPI* GENERATE_ROUTINE)(UINT32 phase);
typedef void(FSAPI* DRAW_ROUTINE)(void);
typedef void(FSAPI* KILL_ROUTINE)(void);
typedef void(FSAPI* GAUGE_CALLBACK)(PGAUGEHDR gauge, SINT32 serviceId, UINT_PTR extraData);

struct PIXPOINT {
    SINT32 x;
    SINT32 y;
};

struct ELEMENT_HEADER;
typedef ELEMENT_HEADER* PELEMENT_HEADER;

// Fields the modules fill; the host writes more state into an element (the
// loaded image, save buffers), so every concrete element record ends with
// generous zeroed space that a host may use.
struct ELEMENT_HEADER {
    UINT32 elementType;
    UINT32 resourceId;
    PIXPOINT position;
    PIXPOINT previousPosition;
    PIXPOINT offset;
    PGAUGEHDR gaugeHeader;
    PELEMENT_HEADER previousElement;
    PELEMENT_HEADER* nextElement;  // null-terminated list, or null
    void* failureRecord;
    UINT32 drawFlags;
    UINT32 auxFlags;
};

enum { ELEMENT_HOST_SPACE = 64 };  // pointer-sized words reserved for the host

struct ELEMENT_STATIC_IMAGE {
    ELEMENT_HEADER header;
    void* hostSpace[ELEMENT_HOST_SPACE];
};

struct ELEMENT_NEEDLE;
typedef FLOAT64(FSAPI* NEEDLE_VALUE_CALLBACK)(ELEMENT_NEEDLE* element);

struct ELEMENT_NEEDLE {
    ELEMENT_HEADER header;
    NEEDLE_VALUE_CALLBACK valueCallback;
    void* hostSpace[ELEMENT_HOST_SPACE];
};

// Mouse-area record; a list ends with an end record.
enum : UINT32 {
    MOUSE_RECT_EOL = 0,
    MOUSE_RECT_PARENT = 1,
    MOUSE_RECT_END_PARENT = 2,
};

struct MOUSERECT {
    UINT32 rectType;
    SINT32 x, y, width, height;
    SINT32 cursor;
    UINT32 helpId;
    void* eventCallback;
    UINT32 eventFlags;
    void* userData;
};

// Field order and widths are the ones a real simulator reads and writes.
struct GAUGEHDR {
    UINT32 gaugeHeaderVersion;
    const char* gaugeName;
    PELEMENT_HEADER* elementsList;  // points at the list's head pointer
    QUERY_ROUTINE queryRoutine;
    INSTALL_ROUTINE installRoutine;
    INITIALIZE_ROUTINE initializeRoutine;
    UPDATE_ROUTINE updateRoutine;
    GENERATE_ROUTINE generateRoutine;
    DRAW_ROUTINE drawRoutine;
    KILL_ROUTINE killRoutine;
    void* reserved1;
    UINT32 sizeXmm;
    UINT32 sizeYmm;
    FLOAT32 xAdjust;
    FLOAT32 yAdjust;
    void* reserved2;
    void* reserved3;
    PIXPOINT position;
    void* reserved4;
    MOUSERECT* mouseRect;
    GAUGE_CALLBACK gaugeCallback;
    UINT32 userData;
    char* parameters;  // filled by the host from the panel configuration
    const char* usage;
    SINT32 reserved5;
    void* reserved6;
    PIXPOINT size;
    FLOAT64 userArea[10];
    UINT32 flags;
    void* reserved7;
};

// [SECTION] Exported records ---------------------------------------------------

struct PANELS;
typedef PANELS* PPANELS;

enum : ID { PANELS_FUNCTION_TABLE_ID = 0x0F, GAUGE_MODULE_ID = 0x13 };

struct MODULE_IMPORT {
    struct {
        ID fnId;
        PPANELS fnPtr;  // written by the host before any other call
    } panelsEntry;
    struct {
        ID fnId;
        void* fnPtr;
    } nullEntry;
};

typedef void(FSAPI* MODULE_ROUTINE)(void);

enum { LINKAGE_GAUGE_SLOTS = 2 };  // one gauge and the terminating null

struct GAUGESLINKAGE {
    ID moduleId;
    MODULE_ROUTINE moduleInit;
    MODULE_ROUTINE moduleDeinit;
    UINT32 moduleFlags;
    UINT32 modulePriority;
    UINT32 moduleVersion;
    PGAUGEHDR gaugeHeaders[LINKAGE_GAUGE_SLOTS];  // held in place, null-terminated
};

// Token variable record filled by lookup_var.
enum : UINT32 { TOKEN_VAR_SIM_TIME = 604 };

union MODULE_VAR_VALUE {
    FLOAT64 n;
    UINT32 u;
    SINT32 s;
    uint8_t bytes[8];
};

struct MODULE_VAR {
    UINT32 id;
    void* varPtr;
    UINT32 varType;
    MODULE_VAR_VALUE value;
    MODULE_VAR_VALUE previous;
};

#pragma pack(pop)

// [SECTION] Host function table ------------------------------------------------

typedef void (*GAUGE_KEY_EVENT_HANDLER)(ID32 eventId, UINT32 value, void* userData);

// Entry k of the table lies at byte 16 + k * pointer size.
enum PanelsEntry : int {
    PANELS_ELEMENT_LIST_QUERY = 20,
    PANELS_ELEMENT_LIST_INSTALL = 21,
    PANELS_ELEMENT_LIST_INITIALIZE = 22,
    PANELS_ELEMENT_LIST_UPDATE = 23,
    PANELS_ELEMENT_LIST_GENERATE = 24,
    PANELS_ELEMENT_LIST_PLOT = 25,
    PANELS_ELEMENT_LIST_KILL = 27,
    PANELS_TRIGGER_KEY_EVENT = 32,
    PANELS_LOOKUP_VAR = 36,
    PANELS_CHECK_NAMED_VARIABLE = 47,
    PANELS_REGISTER_NAMED_VARIABLE = 48,
    PANELS_GET_NAMED_VARIABLE_VALUE = 49,
    PANELS_SET_NAMED_VARIABLE_VALUE = 51,
    PANELS_EXECUTE_CALCULATOR_CODE = 65,
    PANELS_REGISTER_KEY_EVENT_HANDLER = 76,
    PANELS_UNREGISTER_KEY_EVENT_HANDLER = 77,
    PANELS_ENTRY_COUNT = 96,
};

struct PANELS {
    uint8_t leading[16];  // not read by the modules
    void* entries[PANELS_ENTRY_COUNT];
};

typedef void(FSAPI* ELEMENT_LIST_FN)(PELEMENT_HEADER element);
typedef void(FSAPI* ELEMENT_LIST_INSTALL_FN)(PELEMENT_HEADER element, void* resourceFileHandle);
typedef void(FSAPI* ELEMENT_LIST_GENERATE_FN)(PELEMENT_HEADER element, UINT32 phase);
typedef ERR(FSAPI* TRIGGER_KEY_EVENT_FN)(ID32 eventId, UINT32 value);
typedef void(FSAPI* LOOKUP_VAR_FN)(MODULE_VAR* var);
typedef ID(FSAPI* CHECK_NAMED_VARIABLE_FN)(PCSTRINGZ name);
typedef ID(FSAPI* REGISTER_NAMED_VARIABLE_FN)(PCSTRINGZ name);
typedef FLOAT64(FSAPI* GET_NAMED_VARIABLE_VALUE_FN)(ID id);
typedef void(FSAPI* SET_NAMED_VARIABLE_VALUE_FN)(ID id, FLOAT64 value);
typedef BOOL(FSAPI* EXECUTE_CALCULATOR_CODE_FN)(PCSTRINGZ code, FLOAT64* floatResult,
                                                 SINT32* intResult, PCSTRINGZ* textResult);
typedef void(FSAPI* KEY_EVENT_HANDLER_FN)(GAUGE_KEY_EVENT_HANDLER handler, void* userData);

// [SECTION] Call wrappers (modules only) -------------------------------------
// Each module defines its own ImportTable; the wrappers read the table afresh
// at every call because the host may write it at any time before a call.

extern "C" MODULE_IMPORT ImportTable;

inline void* PanelsFunction(int entry) {
    PPANELS table = ImportTable.panelsEntry.fnPtr;
    if (table == nullptr) return nullptr;
    return table->entries[entry];
}

template <typename Fn>
inline Fn PanelsCall(int entry) {
    return reinterpret_cast<Fn>(PanelsFunction(entry));
}

inline void element_list_query(PELEMENT_HEADER e) {
    if (auto f = PanelsCall<ELEMENT_LIST_FN>(PANELS_ELEMENT_LIST_QUERY)) f(e);
}
inline void element_list_install(PELEMENT_HEADER e, void* resource) {
    if (auto f = PanelsCall<ELEMENT_LIST_INSTALL_FN>(PANELS_ELEMENT_LIST_INSTALL)) f(e, resource);
}
inline void element_list_initialize(PELEMENT_HEADER e) {
    if (auto f = PanelsCall<ELEMENT_LIST_FN>(PANELS_ELEMENT_LIST_INITIALIZE)) f(e);
}
inline void element_list_update(PELEMENT_HEADER e) {
    if (auto f = PanelsCall<ELEMENT_LIST_FN>(PANELS_ELEMENT_LIST_UPDATE)) f(e);
}
inline void element_list_generate(PELEMENT_HEADER e, UINT32 phase) {
    if (auto f = PanelsCall<ELEMENT_LIST_GENERATE_FN>(PANELS_ELEMENT_LIST_GENERATE)) f(e, phase);
}
inline void element_list_plot(PELEMENT_HEADER e) {
    if (auto f = PanelsCall<ELEMENT_LIST_FN>(PANELS_ELEMENT_LIST_PLOT)) f(e);
}
inline void element_list_kill(PELEMENT_HEADER e) {
    if (auto f = PanelsCall<ELEMENT_LIST_FN>(PANELS_ELEMENT_LIST_KILL)) f(e);
}
inline ERR trigger_key_event(ID32 eventId, UINT32 value) {
    auto f = PanelsCall<TRIGGER_KEY_EVENT_FN>(PANELS_TRIGGER_KEY_EVENT);
    return f ? f(eventId, value) : 0;
}
inline void lookup_var(MODULE_VAR* var) {
    if (auto f = PanelsCall<LOOKUP_VAR_FN>(PANELS_LOOKUP_VAR)) f(var);
}
inline ID check_named_variable(PCSTRINGZ name) {
    auto f = PanelsCall<CHECK_NAMED_VARIABLE_FN>(PANELS_CHECK_NAMED_VARIABLE);
    return f ? f(name) : -1;
}
inline ID register_named_variable(PCSTRINGZ name) {
    auto f = PanelsCall<REGISTER_NAMED_VARIABLE_FN>(PANELS_REGISTER_NAMED_VARIABLE);
    return f ? f(name) : -1;
}
inline FLOAT64 get_named_variable_value(ID id) {
    auto f = PanelsCall<GET_NAMED_VARIABLE_VALUE_FN>(PANELS_GET_NAMED_VARIABLE_VALUE);
    return f ? f(id) : 0.0;
}
inline void set_named_variable_value(ID id, FLOAT64 value) {
    if (auto f = PanelsCall<SET_NAMED_VARIABLE_VALUE_FN>(PANELS_SET_NAMED_VARIABLE_VALUE)) f(id, value);
}
inline BOOL execute_calculator_code(PCSTRINGZ code, FLOAT64* floatResult, SINT32* intResult,
                                    PCSTRINGZ* textResult) {
    auto f = PanelsCall<EXECUTE_CALCULATOR_CODE_FN>(PANELS_EXECUTE_CALCULATOR_CODE);
    return f ? f(code, floatResult, intResult, textResult) : FALSE;
}
inline void register_key_event_handler(GAUGE_KEY_EVENT_HANDLER handler, void* userData) {
    if (auto f = PanelsCall<KEY_EVENT_HANDLER_FN>(PANELS_REGISTER_KEY_EVENT_HANDLER)) f(handler, userData);
}
inline void unregister_key_event_handler(GAUGE_KEY_EVENT_HANDLER handler, void* userData) {
    if (auto f = PanelsCall<KEY_EVENT_HANDLER_FN>(PANELS_UNREGISTER_KEY_EVENT_HANDLER)) f(handler, userData);
}
