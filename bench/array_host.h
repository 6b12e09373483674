// The bench's second host: named-variable calls as cheap as a simulator's
// own. Get and set index an array by the variable's identifier; check and
// register find the name through an open-addressing index that folds letter
// case as it hashes, so that no call allocates or records anything. Every
// other entry of the function table is panelhost's. Owns its variables, its
// index and, while a stretch is recorded, the list of the calls made.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "bench_support.h"  // HostCall
#include "gauge_host/panel_host.h"

namespace bench {
namespace array_host {

struct Variables {
    std::vector<double> values;      // identifier = index + 1
    std::vector<std::string> names;
    std::vector<int> index;          // identifier, or 0 for a free place; a power of two long
    std::vector<HostCall>* recording = nullptr;
};

inline Variables& State() {
    static Variables state;
    return state;
}

// Letter case as _stricmp folds it in the C locale: a to z only.
inline char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline uint32_t NameHash(const char* name) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char* c = name; *c != 0; ++c) hash = (hash ^ static_cast<uint8_t>(Folded(*c))) * 16777619u;
    return hash;
}

inline bool SameName(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (Folded(*a) != Folded(*b)) return false;
    }
    return *a == *b;
}

// The place of the name in the index: its identifier's, or the free place
// where it would go.
inline size_t Place(const char* name) {
    Variables& s = State();
    size_t mask = s.index.size() - 1;
    for (size_t at = NameHash(name) & mask;; at = (at + 1) & mask) {
        int id = s.index[at];
        if (id == 0 || SameName(s.names[static_cast<size_t>(id) - 1].c_str(), name)) return at;
    }
}

inline void Grow() {
    Variables& s = State();
    std::vector<int> old;
    old.swap(s.index);
    s.index.assign(old.empty() ? 1024 : old.size() * 2, 0);
    for (int id : old) {
        if (id != 0) s.index[Place(s.names[static_cast<size_t>(id) - 1].c_str())] = id;
    }
}

inline void Record(int entry, ID id, double value, const char* text) {
    if (State().recording != nullptr) State().recording->push_back({entry, id, value, text ? text : ""});
}

inline ID FSAPI Check(PCSTRINGZ name) {
    Record(PANELS_CHECK_NAMED_VARIABLE, 0, 0, name);
    if (name == nullptr || name[0] == 0) return -1;
    int id = State().index[Place(name)];
    return id != 0 ? id : -1;
}

inline ID FSAPI Register(PCSTRINGZ name) {
    Record(PANELS_REGISTER_NAMED_VARIABLE, 0, 0, name);
    if (name == nullptr || name[0] == 0) return -1;
    Variables& s = State();
    size_t at = Place(name);
    if (s.index[at] != 0) return s.index[at];
    if ((s.names.size() + 1) * 2 > s.index.size()) {
        Grow();
        at = Place(name);
    }
    s.names.push_back(name);
    s.values.push_back(0.0);
    s.index[at] = static_cast<int>(s.names.size());
    return s.index[at];
}

inline FLOAT64 FSAPI Get(ID id) {
    Record(PANELS_GET_NAMED_VARIABLE_VALUE, id, 0, nullptr);
    Variables& s = State();
    return static_cast<uint32_t>(id - 1) < s.values.size() ? s.values[static_cast<size_t>(id) - 1] : 0.0;
}

inline void FSAPI Set(ID id, FLOAT64 value) {
    Record(PANELS_SET_NAMED_VARIABLE_VALUE, id, value, nullptr);
    Variables& s = State();
    if (static_cast<uint32_t>(id - 1) < s.values.size()) s.values[static_cast<size_t>(id) - 1] = value;
}

// The simulation clock and calculator code stay panelhost's; they are
// recorded here too, so that a recorded stretch holds every call in order.
inline void FSAPI LookupVar(MODULE_VAR* var) {
    Record(PANELS_LOOKUP_VAR, 0, 0, nullptr);
    reinterpret_cast<LOOKUP_VAR_FN>(PanelsEntrySlot(panelhost::FunctionTable(), PANELS_LOOKUP_VAR))(var);
}

inline BOOL FSAPI CalculatorCode(PCSTRINGZ code, FLOAT64* floatResult, SINT32* intResult, PCSTRINGZ* textResult) {
    Record(PANELS_EXECUTE_CALCULATOR_CODE, 0, 0, code);
    auto f = reinterpret_cast<EXECUTE_CALCULATOR_CODE_FN>(
        PanelsEntrySlot(panelhost::FunctionTable(), PANELS_EXECUTE_CALCULATOR_CODE));
    return f(code, floatResult, intResult, textResult);
}

}  // namespace array_host

// panelhost's function table with the named-variable calls of this host.
inline PANELS* ArrayHostTable() {
    static PANELS table;
    table = *panelhost::FunctionTable();
    auto e = [](int entry) -> void*& { return PanelsEntrySlot(&table, entry); };
    e(PANELS_CHECK_NAMED_VARIABLE) = reinterpret_cast<void*>(array_host::Check);
    e(PANELS_REGISTER_NAMED_VARIABLE) = reinterpret_cast<void*>(array_host::Register);
    e(PANELS_GET_NAMED_VARIABLE_VALUE) = reinterpret_cast<void*>(array_host::Get);
    e(PANELS_SET_NAMED_VARIABLE_VALUE) = reinterpret_cast<void*>(array_host::Set);
    e(PANELS_LOOKUP_VAR) = reinterpret_cast<void*>(array_host::LookupVar);
    e(PANELS_EXECUTE_CALCULATOR_CODE) = reinterpret_cast<void*>(array_host::CalculatorCode);
    return &table;
}

// Forgets every variable of this host. Room for as many as the benchmarks
// make is kept ready, as a simulator keeps its own tables.
inline void ResetArrayHost() {
    array_host::Variables& s = array_host::State();
    s.values.clear();
    s.names.clear();
    s.values.reserve(8192);
    s.names.reserve(8192);
    s.index.assign(16384, 0);
    s.recording = nullptr;
}

// Points a loaded module at this host; it keeps it until it is loaded again.
inline bool UseArrayHost(HMODULE module) {
    auto imports = reinterpret_cast<MODULE_IMPORT*>(GetProcAddress(module, "ImportTable"));
    if (imports == nullptr) return false;
    imports->panelsEntry.fnPtr = ArrayHostTable();
    return true;
}

// As a panel gauge writes a variable: created when it does not exist.
inline void SetArrayVar(const std::string& name, double value) {
    array_host::Set(array_host::Register(name.c_str()), value);
}

inline double GetArrayVar(const std::string& name) { return array_host::Get(array_host::Check(name.c_str())); }

// The calls made while `calls` is given, in order.
inline void RecordArrayHostCalls(std::vector<HostCall>* calls) { array_host::State().recording = calls; }

}  // namespace bench
