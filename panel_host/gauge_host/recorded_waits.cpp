// A module's waits on the host's terms: its import of Sleep is replaced so
// that each wait is recorded instead of slept, and tests need not wait.
// State: the recorded waits (in the host state).
#include "host_internal.h"

namespace panelhost {

typedef void(WINAPI* SleepFunction)(DWORD);

static void WINAPI RecordedSleep(DWORD milliseconds) {
    State().sleeps.push_back(milliseconds);
    // Yield all the same: code that waits for another thread still lets it run.
    static SleepFunction realSleep =
        reinterpret_cast<SleepFunction>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "Sleep")));
    if (realSleep) realSleep(0);
}

bool RecordSleeps(HMODULE module) {
    return PatchImport(module, "kernel32.dll", "Sleep", reinterpret_cast<void*>(RecordedSleep)) != nullptr;
}

const std::vector<DWORD>& Sleeps() { return State().sleeps; }
void ClearSleeps() { State().sleeps.clear(); }

size_t CountSleeps(DWORD milliseconds) {
    size_t count = 0;
    for (DWORD sleepMs : State().sleeps) count += sleepMs == milliseconds ? 1 : 0;
    return count;
}

}  // namespace panelhost
