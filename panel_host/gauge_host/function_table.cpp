// The host function table the module receives in its ImportTable: named
// variables, calculator code, key events and handlers, the token-variable
// look-up and the element-list services. Every call is recorded.
#include "host_internal.h"

namespace panelhost {

// The element services only record their arguments; no element is read or changed.
static void FSAPI ElementQuery(PELEMENT_HEADER e) { RecordCall(PANELS_ELEMENT_LIST_QUERY, FormatText("%p", (void*)e)); }
static void FSAPI ElementInstall(PELEMENT_HEADER e, void* resource) {
    RecordCall(PANELS_ELEMENT_LIST_INSTALL, FormatText("%p %p", (void*)e, resource));
}
static void FSAPI ElementInitialize(PELEMENT_HEADER e) { RecordCall(PANELS_ELEMENT_LIST_INITIALIZE, FormatText("%p", (void*)e)); }
static void FSAPI ElementUpdate(PELEMENT_HEADER e) { RecordCall(PANELS_ELEMENT_LIST_UPDATE, FormatText("%p", (void*)e)); }
static void FSAPI ElementGenerate(PELEMENT_HEADER e, UINT32 phase) {
    RecordCall(PANELS_ELEMENT_LIST_GENERATE, FormatText("%p %u", (void*)e, phase));
}
static void FSAPI ElementPlot(PELEMENT_HEADER e) { RecordCall(PANELS_ELEMENT_LIST_PLOT, FormatText("%p", (void*)e)); }
static void FSAPI ElementKill(PELEMENT_HEADER e) { RecordCall(PANELS_ELEMENT_LIST_KILL, FormatText("%p", (void*)e)); }

static ERR FSAPI TriggerKeyEvent(ID32 id, UINT32 value) {
    RecordCall(PANELS_TRIGGER_KEY_EVENT, FormatText("0x%X %u", id, value));
    // Delivered after the record is made, so calls the handlers make in turn are recorded behind
    // the event that caused them.
    DeliverKeyEvent(id, value);
    return 0;
}

enum : UINT32 { TOKEN_TYPE_FLOAT64 = 3 };  // the value type the host gives variable 604

// The host's storage behind a token variable: what initialize_var points the
// record at. Only the simulation time is simulated; any other number reads 0.
static void* TokenStorage(UINT32 id) {
    // One zero serves every other variable. It is static because the module keeps the pointer
    // after initialize_var returns.
    static double none = 0.0;
    return id == TOKEN_VAR_SIM_TIME ? static_cast<void*>(&State().simTime) : &none;
}

// Has to agree with TokenStorage, since a module can read the same variable through varPtr or
// through the value filled in here.
double TokenValue(UINT32 id) { return id == TOKEN_VAR_SIM_TIME ? State().simTime : 0.0; }

static void FillTokenValue(MODULE_VAR* var) {
    // The old value is kept before it is overwritten, so the module can compare two look-ups. On
    // the first fill, previous takes whatever the record held before.
    var->previous = var->value;
    var->value.n = TokenValue(var->id);
}

// A null record is still recorded, as variable 0, and then ignored.
static void FSAPI InitializeVar(MODULE_VAR* var) {
    RecordCall(PANELS_INITIALIZE_VAR, FormatText("%u", var ? var->id : 0));
    if (var == nullptr) return;
    var->varPtr = TokenStorage(var->id);
    var->varType = TOKEN_TYPE_FLOAT64;
    FillTokenValue(var);
    // Remembered by address, so a copy of an initialised record counts as uninitialised in
    // LookupVar.
    State().initialisedVars.insert(var);
}

// Public gauge code initialises a record before its first look-up; a look-up
// of a record that was not is recorded as such.
static void FSAPI LookupVar(MODULE_VAR* var) {
    // Read before the null check, as the call record needs it. Null is never inserted, so a null
    // look-up is recorded as "0 uninitialised" but not added to the count.
    bool initialised = State().initialisedVars.count(var) != 0;
    RecordCall(PANELS_LOOKUP_VAR, FormatText("%u%s", var ? var->id : 0, initialised ? "" : " uninitialised"));
    if (var == nullptr) return;
    if (!initialised) ++State().uninitialisedLookups;
    // An uninitialised record gets its value too, but its varPtr and varType are left alone.
    FillTokenValue(var);
}

// Never creates the variable, unlike RegisterNamedVariable. A null or empty name gives -1 and
// marks nothing as used.
static ID FSAPI CheckNamedVariable(PCSTRINGZ name) {
    RecordCall(PANELS_CHECK_NAMED_VARIABLE, name ? name : "(null)");
    if (name == nullptr || name[0] == 0) return -1;
    MarkUsedByModule(name);
    return VarId(name);
}

static ID FSAPI RegisterNamedVariable(PCSTRINGZ name) {
    RecordCall(PANELS_REGISTER_NAMED_VARIABLE, name ? name : "(null)");
    if (name == nullptr || name[0] == 0) return -1;
    // Only a new variable starts at 0; registering an existing name again leaves its value as it
    // is.
    if (!HasVar(name)) AddVar(name, 0.0);
    MarkUsedByModule(name);
    return VarId(name);
}

// Ids start at 1 and are the index plus one. With three variables, 1 to 3 are valid, while 0, 4
// and the -1 of a failed look-up are refused.
static bool ValidId(ID id) { return id > 0 && id <= static_cast<ID>(State().variables.size()); }

static FLOAT64 FSAPI GetNamedVariableValue(ID id) {
    RecordCall(PANELS_GET_NAMED_VARIABLE_VALUE, FormatText("%d", id));
    // An id that names no variable reads as 0.0, and the module gets no other sign of it.
    if (!ValidId(id)) return 0.0;
    MarkUsedByModule(id - 1);
    return State().variables[id - 1].value;
}

static void FSAPI SetNamedVariableValue(ID id, FLOAT64 value) {
    // Seventeen significant digits are enough to restore the exact double from the text.
    RecordCall(PANELS_SET_NAMED_VARIABLE_VALUE, FormatText("%d %.17g", id, value));
    if (!ValidId(id)) return;
    State().variables[id - 1].value = value;
    // The value above is set in either case; only the history of writes depends on keepRecords.
    // Setting does not mark the variable as used, as reading does.
    if (State().keepRecords) State().variables[id - 1].writes.push_back(value);
}

static BOOL FSAPI ExecuteCalculatorCode(PCSTRINGZ code, FLOAT64* floatResult, SINT32* intResult,
                                        PCSTRINGZ* textResult) {
    RecordCall(PANELS_EXECUTE_CALCULATOR_CODE, code ? code : "(null)");
    // No text result is ever produced, so the pointer is cleared before the code runs and is null
    // on failure too.
    if (textResult != nullptr) *textResult = nullptr;
    return RunCalculatorCode(code, floatResult, intResult) ? TRUE : FALSE;
}

static void FSAPI RegisterKeyEventHandler(GAUGE_KEY_EVENT_HANDLER handler, void* userData) {
    RecordCall(PANELS_REGISTER_KEY_EVENT_HANDLER, FormatText("%p %p", (void*)handler, userData));
    // Duplicates are not checked: a pair registered twice is in the list twice.
    State().keyHandlers.push_back({handler, userData});
}

static void FSAPI UnregisterKeyEventHandler(GAUGE_KEY_EVENT_HANDLER handler, void* userData) {
    RecordCall(PANELS_UNREGISTER_KEY_EVENT_HANDLER, FormatText("%p %p", (void*)handler, userData));
    std::vector<KeyHandler>& handlers = State().keyHandlers;
    for (size_t i = 0; i < handlers.size(); ++i) {
        // Handler and user data must both match, as one function can be registered with different
        // data.
        if (handlers[i].handler == handler && handlers[i].userData == userData) {
            handlers.erase(handlers.begin() + static_cast<long>(i));
            // Only the first match goes, so a pair registered twice needs two calls. Leaving at
            // once also avoids using the index after the erase has shifted the list.
            return;
        }
    }
}

PANELS* FunctionTable() {
    // One table for the whole process, at the same address on every call. It starts zeroed, so
    // entries not assigned below stay null, and a module must not call them.
    static PANELS table = {};
    // Gives a reference to the entry's slot, so that each assignment below writes into the table
    // itself. The slots are filled again on every call.
    auto e = [](int entry) -> void*& { return PanelsEntrySlot(&table, entry); };
    e(PANELS_ELEMENT_LIST_QUERY) = reinterpret_cast<void*>(ElementQuery);
    e(PANELS_ELEMENT_LIST_INSTALL) = reinterpret_cast<void*>(ElementInstall);
    e(PANELS_ELEMENT_LIST_INITIALIZE) = reinterpret_cast<void*>(ElementInitialize);
    e(PANELS_ELEMENT_LIST_UPDATE) = reinterpret_cast<void*>(ElementUpdate);
    e(PANELS_ELEMENT_LIST_GENERATE) = reinterpret_cast<void*>(ElementGenerate);
    e(PANELS_ELEMENT_LIST_PLOT) = reinterpret_cast<void*>(ElementPlot);
    e(PANELS_ELEMENT_LIST_KILL) = reinterpret_cast<void*>(ElementKill);
    e(PANELS_TRIGGER_KEY_EVENT) = reinterpret_cast<void*>(TriggerKeyEvent);
    e(PANELS_INITIALIZE_VAR) = reinterpret_cast<void*>(InitializeVar);
    e(PANELS_LOOKUP_VAR) = reinterpret_cast<void*>(LookupVar);
    e(PANELS_CHECK_NAMED_VARIABLE) = reinterpret_cast<void*>(CheckNamedVariable);
    e(PANELS_REGISTER_NAMED_VARIABLE) = reinterpret_cast<void*>(RegisterNamedVariable);
    e(PANELS_GET_NAMED_VARIABLE_VALUE) = reinterpret_cast<void*>(GetNamedVariableValue);
    e(PANELS_SET_NAMED_VARIABLE_VALUE) = reinterpret_cast<void*>(SetNamedVariableValue);
    e(PANELS_EXECUTE_CALCULATOR_CODE) = reinterpret_cast<void*>(ExecuteCalculatorCode);
    e(PANELS_REGISTER_KEY_EVENT_HANDLER) = reinterpret_cast<void*>(RegisterKeyEventHandler);
    e(PANELS_UNREGISTER_KEY_EVENT_HANDLER) = reinterpret_cast<void*>(UnregisterKeyEventHandler);
    return &table;
}

}  // namespace panelhost
