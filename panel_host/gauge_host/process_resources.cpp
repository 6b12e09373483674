// What the host process holds, for tests that run a module for long: its
// open handles and its committed memory.
#include <windows.h>
#include <psapi.h>  // GetProcessMemoryInfo

#include "panel_host.h"

namespace panelhost {

enum {
    // Handle values are multiples of 4 handed out from the bottom up; a
    // process of this kind holds a few hundred.
    HANDLE_VALUE_LIMIT = 0x20000,
};

size_t OpenHandleCount() {
    size_t count = 0;
    for (ULONG_PTR value = 4; value < HANDLE_VALUE_LIMIT; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

size_t PagefileBytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
    return counters.PagefileUsage;
}

}  // namespace panelhost
