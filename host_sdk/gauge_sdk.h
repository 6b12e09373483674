// The simulator's gauge interface as the modules and the stand-in host see it:
// the exported records (ImportTable, Linkage), the gauge header and element
// records, the host function table and typed wrappers that keep the host's names.
// Written from our interface description; shared by both modules and panelhost.
#pragma once

#include <windows.h>
#include <stddef.h>  // offsetof
#include <stdint.h>

// [SECTION] Basic types and calling conventions
// [SECTION] Gauge header and element records
// [SECTION] Exported records
// [SECTION] Host function table
// [SECTION] Call wrappers (modules only)
// [SECTION] Layout checks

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

// Panel service numbers (the modules act on 1, 5, 6 and 14).
enum : SINT32 {
    PANEL_SERVICE_POST_QUERY = 1,
    PANEL_SERVICE_POST_INSTALL = 3,
    PANEL_SERVICE_POST_INITIALIZE = 5,
    PANEL_SERVICE_PRE_UPDATE = 6,
    PANEL_SERVICE_PRE_DRAW = 10,
    PANEL_SERVICE_PRE_KILL = 12,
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

// Every element record begins with this header. The host keeps state of its
// own (the loaded image, save buffers) in the fields after it, so a module
// leaves every field it does not set at 0.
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
    UINT32 drawFlags;  // image flags
    UINT32 auxFlags;   // aircraft special instrumentation
    UINT32 reserved;
};

// Token variable record filled by initialize_var and lookup_var.
enum : UINT32 { TOKEN_VAR_SIM_TIME = 604 };  // elapsed simulation seconds, FLOAT64

union MODULE_VAR_VALUE {
    FLOAT64 n;
    UINT32 u;
    SINT32 s;
    uint8_t bytes[8];
};

struct MODULE_VAR {
    UINT32 id;
    void* varPtr;  // set by initialize_var
    UINT32 varType;
    MODULE_VAR_VALUE value;
    MODULE_VAR_VALUE previous;
};

// A static image is 96 / 148 bytes in the host's own declaration; the host
// writes its image state there, so the record keeps generous zeroed space.
enum { ELEMENT_HOST_SPACE = 64 };  // pointer-sized words

struct ELEMENT_STATIC_IMAGE {
    ELEMENT_HEADER header;
    void* hostSpace[ELEMENT_HOST_SPACE];
};

struct ELEMENT_NEEDLE;
typedef FLOAT64(FSAPI* NEEDLE_VALUE_CALLBACK)(ELEMENT_NEEDLE* element);

// The host reads everything between the source variable and the value
// callback as needle fields (ranges, pivots, images): a needle that uses none
// of them holds zeros there.
enum {
    NEEDLE_FIELDS_BYTES = sizeof(void*) == 4 ? 136 : 180,
    NEEDLE_TAIL_BYTES = 8,
};

struct ELEMENT_NEEDLE {
    ELEMENT_HEADER header;
    MODULE_VAR sourceVar;  // number 0: no source variable
    uint8_t needleFields[NEEDLE_FIELDS_BYTES];
    NEEDLE_VALUE_CALLBACK valueCallback;
    uint8_t tail[NEEDLE_TAIL_BYTES];
};

// Mouse-area records, read with the record's size as stride. An empty list
// is a parent, an end-of-parent and an end-of-list record.
enum : UINT32 {
    MOUSE_RECT_EOL = 0,
    MOUSE_RECT_PARENT = 1,
    MOUSE_RECT_CHILD = 2,
    MOUSE_RECT_END_PARENT = 3,
    MOUSE_RECT_USER = 4,
};

struct MOUSERECT {
    UINT32 rectType;
    SINT32 x, y, width, height;  // relative box
    SINT32 cursor;               // -1: none
    SINT32 helpId;
    UINT32 mouseFlags;
    SINT32 eventId;
    void* mouseFunction;
    void* apiData;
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
    UINT_PTR userData;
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

#pragma pack(pop)

// [SECTION] Host function table ------------------------------------------------

typedef void (*GAUGE_KEY_EVENT_HANDLER)(ID32 eventId, UINT32 value, void* userData);

// Entry k of the table lies at byte 16 + k * pointer size: after the table's
// six leading linkage-like fields (24 bytes on 32-bit, 32 on 64-bit) comes the
// host's function 0 as entry 2.
enum PanelsEntry : int {
    PANELS_FIRST_FUNCTION = 2,
    PANELS_ELEMENT_LIST_QUERY = 20,
    PANELS_ELEMENT_LIST_INSTALL = 21,
    PANELS_ELEMENT_LIST_INITIALIZE = 22,
    PANELS_ELEMENT_LIST_UPDATE = 23,
    PANELS_ELEMENT_LIST_GENERATE = 24,
    PANELS_ELEMENT_LIST_PLOT = 25,
    PANELS_ELEMENT_LIST_KILL = 27,
    PANELS_TRIGGER_KEY_EVENT = 32,
    PANELS_INITIALIZE_VAR = 34,
    PANELS_INITIALIZE_VAR_BY_NAME = 35,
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

#pragma pack(push, 4)
struct PANELS {
    // Leading fields laid out as Linkage's; the modules do not read them.
    ID moduleId;
    MODULE_ROUTINE moduleInit;
    MODULE_ROUTINE moduleDeinit;
    UINT32 moduleFlags;
    UINT32 modulePriority;
    UINT32 moduleVersion;
    void* functions[PANELS_ENTRY_COUNT - PANELS_FIRST_FUNCTION];  // entry k at functions[k - 2]
};
#pragma pack(pop)

inline void*& PanelsEntrySlot(PANELS* table, int entry) { return table->functions[entry - PANELS_FIRST_FUNCTION]; }

typedef void(FSAPI* ELEMENT_LIST_FN)(PELEMENT_HEADER element);
typedef void(FSAPI* ELEMENT_LIST_INSTALL_FN)(PELEMENT_HEADER element, void* resourceFileHandle);
typedef void(FSAPI* ELEMENT_LIST_GENERATE_FN)(PELEMENT_HEADER element, UINT32 phase);
typedef ERR(FSAPI* TRIGGER_KEY_EVENT_FN)(ID32 eventId, UINT32 value);
typedef void(FSAPI* LOOKUP_VAR_FN)(MODULE_VAR* var);
typedef void(FSAPI* INITIALIZE_VAR_FN)(MODULE_VAR* var);
typedef void(FSAPI* INITIALIZE_VAR_BY_NAME_FN)(MODULE_VAR* var, PCSTRINGZ name);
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
    return PanelsEntrySlot(table, entry);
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
inline void initialize_var(MODULE_VAR* var) {
    if (auto f = PanelsCall<INITIALIZE_VAR_FN>(PANELS_INITIALIZE_VAR)) f(var);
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

// [SECTION] Layout checks ------------------------------------------------------
// The offsets and sizes the simulator reads, for both widths.

#define KX4_AT(p32, p64) (sizeof(void*) == 4 ? (p32) : (p64))

static_assert(offsetof(GAUGEHDR, gaugeCallback) == KX4_AT(84, 140), "gauge header: service callback");
static_assert(offsetof(GAUGEHDR, userData) == KX4_AT(88, 148), "gauge header: user data");
static_assert(sizeof(((GAUGEHDR*)0)->userData) == sizeof(void*), "gauge header: user data is pointer-sized");
static_assert(offsetof(GAUGEHDR, parameters) == KX4_AT(92, 156), "gauge header: parameter string");
static_assert(offsetof(GAUGEHDR, usage) == KX4_AT(96, 164), "gauge header: usage text");
static_assert(offsetof(GAUGEHDR, size) == KX4_AT(108, 184), "gauge header: size");
static_assert(offsetof(GAUGEHDR, userArea) == KX4_AT(116, 192), "gauge header: user area");
static_assert(offsetof(GAUGEHDR, flags) == KX4_AT(196, 272), "gauge header: flags");
static_assert(sizeof(GAUGEHDR) == KX4_AT(204, 284), "gauge header: size");

static_assert(offsetof(ELEMENT_HEADER, gaugeHeader) == 32, "element: gauge header");
static_assert(offsetof(ELEMENT_HEADER, previousElement) == KX4_AT(36, 40), "element: previous element");
static_assert(offsetof(ELEMENT_HEADER, nextElement) == KX4_AT(40, 48), "element: next elements");
static_assert(offsetof(ELEMENT_HEADER, failureRecord) == KX4_AT(44, 56), "element: failure systems");
static_assert(offsetof(ELEMENT_HEADER, drawFlags) == KX4_AT(48, 64), "element: image flags");
static_assert(offsetof(ELEMENT_HEADER, auxFlags) == KX4_AT(52, 68), "element: special instrumentation");
static_assert(offsetof(ELEMENT_HEADER, reserved) == KX4_AT(56, 72), "element: reserved");
static_assert(sizeof(ELEMENT_HEADER) == KX4_AT(60, 76), "element header: size");
static_assert(sizeof(ELEMENT_STATIC_IMAGE) >= KX4_AT(96, 148), "static image: at least the host's size");

static_assert(offsetof(MODULE_VAR, value) == KX4_AT(12, 16), "token variable: value");
static_assert(sizeof(MODULE_VAR) == KX4_AT(28, 32), "token variable: size");

static_assert(offsetof(ELEMENT_NEEDLE, sourceVar) == KX4_AT(60, 76), "needle: source variable");
static_assert(offsetof(ELEMENT_NEEDLE, valueCallback) == KX4_AT(224, 288), "needle: value callback");
static_assert(sizeof(ELEMENT_NEEDLE) == KX4_AT(236, 304), "needle: size");

static_assert(offsetof(MOUSERECT, cursor) == 20, "mouse area: cursor");
static_assert(offsetof(MOUSERECT, helpId) == 24, "mouse area: help id");
static_assert(offsetof(MOUSERECT, mouseFlags) == 28, "mouse area: flags");
static_assert(offsetof(MOUSERECT, eventId) == 32, "mouse area: event id");
static_assert(offsetof(MOUSERECT, mouseFunction) == 36, "mouse area: mouse function");
static_assert(offsetof(MOUSERECT, apiData) == KX4_AT(40, 44), "mouse area: API data");
static_assert(sizeof(MOUSERECT) == KX4_AT(44, 52), "mouse area: size");

static_assert(offsetof(PANELS, functions) == KX4_AT(24, 32), "function table: leading fields");
static_assert(offsetof(PANELS, functions) == 16 + PANELS_FIRST_FUNCTION * sizeof(void*),
              "function table: entry k at 16 + k * pointer size");

#undef KX4_AT
