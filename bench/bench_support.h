// What both benchmark programs share: the clock, a side-by-side measurement
// of a piece of work against its floor (interleaved rounds, the fastest of
// each kept, so that a busy machine disturbs both alike), the replay of the
// host calls a module made, the process's memory and counting allocations.
#pragma once

#include <windows.h>
#include <psapi.h>  // GetProcessMemoryInfo

#include <stdio.h>   // printf
#include <stdlib.h>  // strtod, strtol

#include <functional>
#include <string>
#include <vector>

#include "gauge_host/panel_host.h"

namespace bench {

// The folder of this program, where the modules are built beside it.
inline std::string BinFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

inline double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Seconds of one run of `work`, the fastest of `rounds`; `prepare` runs
// before each round, outside the clock.
inline double Fastest(int rounds, const std::function<void()>& work,
                      const std::function<void()>& prepare = [] {}) {
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        double start = Now();
        work();
        double seconds = Now() - start;
        if (seconds < best) best = seconds;
    }
    return best;
}

struct Ratio {
    double work = 0;   // seconds
    double floor = 0;  // seconds
    double Value() const { return floor > 0 ? work / floor : 0; }
};

// The work and its floor, measured in alternating rounds.
inline Ratio Measure(int rounds, const std::function<void()>& work, const std::function<void()>& floor,
                     const std::function<void()>& prepare = [] {}) {
    Ratio ratio{1e30, 1e30};
    for (int round = 0; round < rounds; ++round) {
        double w = Fastest(1, work, prepare);
        double f = Fastest(1, floor, prepare);
        if (w < ratio.work) ratio.work = w;
        if (f < ratio.floor) ratio.floor = f;
    }
    return ratio;
}

// One line of the report: the figure, its ratio, its floor and the goal.
// A goal of 0 or less: a figure shown without a goal of its own.
inline void Report(const std::string& what, const Ratio& ratio, double goal, double unitSeconds = 1e-6,
                   const char* unit = "us") {
    char verdict[64] = "no goal of its own";
    if (goal > 0) {
        snprintf(verdict, sizeof(verdict), "goal <= %.2fx%s", goal, ratio.Value() <= goal ? "" : ", NOT MET");
    }
    printf("%-58s %6.2fx  (%.1f %s against a floor of %.1f %s; %s)\n", what.c_str(), ratio.Value(),
           ratio.work / unitSeconds, unit, ratio.floor / unitSeconds, unit, verdict);
}

// [SECTION] Replaying the host calls a module made

// The host calls of a recorded stretch, ready to be made again by a bare
// loop through the same function table: the floor of that stretch.
struct HostCall {
    int entry;
    ID id;
    double value;
    std::string text;
};

inline std::vector<HostCall> RecordedHostCalls() {
    std::vector<HostCall> calls;
    for (const panelhost::CallRecord& record : panelhost::Calls()) {
        HostCall call{record.entry, 0, 0.0, record.text};
        char* rest = nullptr;
        call.id = static_cast<ID>(strtol(record.text.c_str(), &rest, 10));
        if (rest != nullptr && *rest == ' ') call.value = strtod(rest + 1, nullptr);
        calls.push_back(call);
    }
    return calls;
}

// Makes the calls again through `table` (panelhost's by default); false when
// one is of a kind the replay does not know.
inline bool ReplayHostCalls(const std::vector<HostCall>& calls, MODULE_VAR* tokenVar,
                            PANELS* table = panelhost::FunctionTable()) {
    for (const HostCall& call : calls) {
        void* function = PanelsEntrySlot(table, call.entry);
        switch (call.entry) {
            case PANELS_GET_NAMED_VARIABLE_VALUE:
                reinterpret_cast<GET_NAMED_VARIABLE_VALUE_FN>(function)(call.id);
                break;
            case PANELS_SET_NAMED_VARIABLE_VALUE:
                reinterpret_cast<SET_NAMED_VARIABLE_VALUE_FN>(function)(call.id, call.value);
                break;
            case PANELS_LOOKUP_VAR:
                reinterpret_cast<LOOKUP_VAR_FN>(function)(tokenVar);
                break;
            case PANELS_CHECK_NAMED_VARIABLE:
                reinterpret_cast<CHECK_NAMED_VARIABLE_FN>(function)(call.text.c_str());
                break;
            case PANELS_REGISTER_NAMED_VARIABLE:
                reinterpret_cast<REGISTER_NAMED_VARIABLE_FN>(function)(call.text.c_str());
                break;
            case PANELS_EXECUTE_CALCULATOR_CODE: {
                FLOAT64 result = 0;
                reinterpret_cast<EXECUTE_CALCULATOR_CODE_FN>(function)(call.text.c_str(), &result, nullptr, nullptr);
                break;
            }
            default: return false;
        }
    }
    return true;
}

inline bool ReplayableHostCalls(const std::vector<HostCall>& calls) {
    for (const HostCall& call : calls) {
        if (call.entry != PANELS_GET_NAMED_VARIABLE_VALUE && call.entry != PANELS_SET_NAMED_VARIABLE_VALUE &&
            call.entry != PANELS_LOOKUP_VAR && call.entry != PANELS_EXECUTE_CALCULATOR_CODE &&
            call.entry != PANELS_CHECK_NAMED_VARIABLE && call.entry != PANELS_REGISTER_NAMED_VARIABLE) {
            printf("  (a host call of entry %d, \"%s\", cannot be replayed)\n", call.entry, call.text.c_str());
            return false;
        }
    }
    return true;
}

// [SECTION] Memory and allocations

inline SIZE_T PagefileUsage() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

// Counts the allocations a module makes through the C runtime's and the
// system's allocators, by replacing its imports of them.
namespace counting {
inline long& Count() {
    static long count = 0;
    return count;
}
typedef void* (__cdecl* MallocFn)(size_t);
typedef void* (__cdecl* CallocFn)(size_t, size_t);
typedef void* (__cdecl* ReallocFn)(void*, size_t);
typedef LPVOID(WINAPI* HeapAllocFn)(HANDLE, DWORD, SIZE_T);
inline MallocFn& RealMalloc() { static MallocFn f = nullptr; return f; }
inline CallocFn& RealCalloc() { static CallocFn f = nullptr; return f; }
inline ReallocFn& RealRealloc() { static ReallocFn f = nullptr; return f; }
inline HeapAllocFn& RealHeapAlloc() { static HeapAllocFn f = nullptr; return f; }
inline void* __cdecl Malloc(size_t bytes) { ++Count(); return RealMalloc()(bytes); }
inline void* __cdecl Calloc(size_t n, size_t bytes) { ++Count(); return RealCalloc()(n, bytes); }
inline void* __cdecl Realloc(void* p, size_t bytes) { ++Count(); return RealRealloc()(p, bytes); }
inline LPVOID WINAPI HeapAllocCounted(HANDLE heap, DWORD flags, SIZE_T bytes) {
    ++Count();
    return RealHeapAlloc()(heap, flags, bytes);
}
}  // namespace counting

// Puts counters in place of the module's allocator imports; the number of
// imports replaced.
inline int CountAllocations(HMODULE module) {
    using namespace counting;
    int replaced = 0;
    if (void* f = panelhost::PatchImport(module, "msvcrt.dll", "malloc", reinterpret_cast<void*>(Malloc))) {
        RealMalloc() = reinterpret_cast<MallocFn>(f);
        ++replaced;
    }
    if (void* f = panelhost::PatchImport(module, "msvcrt.dll", "calloc", reinterpret_cast<void*>(Calloc))) {
        RealCalloc() = reinterpret_cast<CallocFn>(f);
        ++replaced;
    }
    if (void* f = panelhost::PatchImport(module, "msvcrt.dll", "realloc", reinterpret_cast<void*>(Realloc))) {
        RealRealloc() = reinterpret_cast<ReallocFn>(f);
        ++replaced;
    }
    if (void* f = panelhost::PatchImport(module, "kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(HeapAllocCounted))) {
        RealHeapAlloc() = reinterpret_cast<HeapAllocFn>(f);
        ++replaced;
    }
    return replaced;
}

inline long Allocations() { return counting::Count(); }

}  // namespace bench
