// What the host captures from a loaded module: its message boxes (recorded
// and answered OK, optionally firing the module's timer inside, as a real
// box's modal loop would) and its thread timers: on the host's clock kept
// and fired by the host, on the real clock set for real and counted as they fire.
#include "host_internal.h"

namespace panelhost {

// Incremented before use, so the first timer gets 0x7001 and zero, SetTimer's failure value, is
// not handed out at the start.
static UINT_PTR NextTimerId = 0x7000;

static int WINAPI CapturedMessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT flags) {
    State().boxes.push_back({caption ? caption : "", text ? text : "", flags});
    // A timer procedure fired below may open another box and re-enter this function, so the count
    // is a nesting depth: one box inside another brings it to 2, and mostOpenBoxes keeps that 2
    // after both have closed.
    int open = ++State().openBoxes;
    if (open > State().mostOpenBoxes) State().mostOpenBoxes = open;
    for (int i = 0; i < State().timerFiresInBox; ++i) {
        // With no live timer recorded, the thread's waiting messages are dispatched instead.
        if (!FireTimer()) PumpMessages();
    }
    if (State().boxWait) State().boxWait(State().boxes.back());
    --State().openBoxes;
    return IDOK;
}

// The window and the requested id are ignored: each call adds a new record under a fresh id. The
// interval is only stored, since FireTimer decides when the procedure runs.
static UINT_PTR WINAPI CapturedSetTimer(HWND, UINT_PTR, UINT intervalMs, TIMERPROC proc) {
    UINT_PTR id = ++NextTimerId;
    State().timers.push_back({id, intervalMs, proc, true});
    return id;
}

static BOOL WINAPI CapturedKillTimer(HWND, UINT_PTR id) {
    for (TimerRecord& timer : State().timers) {
        if (timer.id == id && timer.alive) {
            timer.alive = false;
            return TRUE;
        }
    }
    return FALSE;
}

// Killed timers stay in the list, so the alive test keeps an old record from answering for an id
// the system has given out again.
static TimerRecord* FindTimer(UINT_PTR id) {
    for (TimerRecord& timer : State().timers) {
        if (timer.id == id && timer.alive) return &timer;
    }
    return nullptr;
}

// A real timer's procedure, called by the message loop: counted, then the module's own.
static VOID CALLBACK CountedTimerProc(HWND window, UINT message, UINT_PTR id, DWORD nowMs) {
    TimerRecord* timer = FindTimer(id);
    // KillTimer leaves WM_TIMER messages already posted in the queue; one arriving after the kill
    // finds no live record and is dropped here.
    if (timer == nullptr) return;
    ++timer->fires;
    timer->proc(window, message, id, nowMs);
}

static UINT_PTR WINAPI CountedSetTimer(HWND window, UINT_PTR id, UINT intervalMs, TIMERPROC proc) {
    // A timer without a procedure is set unchanged and gets no record, so its ticks are not
    // counted.
    UINT_PTR made = SetTimer(window, id, intervalMs, proc ? CountedTimerProc : nullptr);
    if (made != 0 && proc != nullptr) State().timers.push_back({made, intervalMs, proc, true});
    return made;
}

static BOOL WINAPI CountedKillTimer(HWND window, UINT_PTR id) {
    TimerRecord* timer = FindTimer(id);
    if (timer != nullptr) timer->alive = false;
    return KillTimer(window, id);
}

// Includes the fires of timers since killed.
unsigned TimerFires() {
    unsigned fires = 0;
    for (const TimerRecord& timer : State().timers) fires += timer.fires;
    return fires;
}

bool TimerAlive() {
    for (const TimerRecord& timer : State().timers) {
        if (timer.alive) return true;
    }
    return false;
}

// Fires the first live timer in order of creation, whatever its interval; false when none is
// alive.
bool FireTimer() {
    for (TimerRecord& timer : State().timers) {
        if (!timer.alive) continue;
        ++timer.fires;
        // Copied out first: the procedure may set another timer, which can reallocate the list and
        // leave the reference dangling.
        TIMERPROC proc = timer.proc;
        UINT_PTR id = timer.id;
        proc(nullptr, WM_TIMER, id, GetTickCount());
        return true;
    }
    return false;
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

double WallClockMs() {
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Multiplying by 1000.0 first keeps the fraction: 25,000 ticks at 10,000,000 per second give
    // 2.5 ms. Only differences between two readings mean anything.
    return now.QuadPart * 1000.0 / frequency.QuadPart;
}

int MostBoxesOpenAtOnce() { return State().mostOpenBoxes; }

bool CaptureMessageBoxes(HMODULE module) {
    return PatchImport(module, "user32.dll", "MessageBoxA", reinterpret_cast<void*>(CapturedMessageBoxA)) != nullptr;
}

void CaptureModuleImports(HMODULE module, TimerMode mode) {
    PatchImport(module, "user32.dll", "MessageBoxA", reinterpret_cast<void*>(CapturedMessageBoxA));
    if (mode != TimerMode::HostClock) {
        PatchImport(module, "user32.dll", "SetTimer", reinterpret_cast<void*>(CountedSetTimer));
        PatchImport(module, "user32.dll", "KillTimer", reinterpret_cast<void*>(CountedKillTimer));
        return;
    }
    // Both imports are replaced together because the host's ids mean nothing to the system's
    // KillTimer.
    PatchImport(module, "user32.dll", "SetTimer", reinterpret_cast<void*>(CapturedSetTimer));
    PatchImport(module, "user32.dll", "KillTimer", reinterpret_cast<void*>(CapturedKillTimer));
}

}  // namespace panelhost
