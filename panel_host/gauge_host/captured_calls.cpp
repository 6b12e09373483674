// What the host captures from a loaded module: its message boxes (recorded
// and answered OK, optionally firing the module's timer inside, as a real
// box's modal loop would) and, on the host's clock, its thread timers.
#include "host_internal.h"

namespace panelhost {

static UINT_PTR NextTimerId = 0x7000;

static int WINAPI CapturedMessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT flags) {
    State().boxes.push_back({caption ? caption : "", text ? text : "", flags});
    int open = ++State().openBoxes;
    if (open > State().mostOpenBoxes) State().mostOpenBoxes = open;
    for (int i = 0; i < State().timerFiresInBox; ++i) {
        if (!FireTimer()) PumpMessages();
    }
    --State().openBoxes;
    return IDOK;
}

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

bool TimerAlive() {
    for (const TimerRecord& timer : State().timers) {
        if (timer.alive) return true;
    }
    return false;
}

bool FireTimer() {
    for (const TimerRecord& timer : State().timers) {
        if (!timer.alive) continue;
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

int MostBoxesOpenAtOnce() { return State().mostOpenBoxes; }

bool CaptureMessageBoxes(HMODULE module) {
    return PatchImport(module, "user32.dll", "MessageBoxA", reinterpret_cast<void*>(CapturedMessageBoxA)) != nullptr;
}

void CaptureModuleImports(HMODULE module, TimerMode mode) {
    PatchImport(module, "user32.dll", "MessageBoxA", reinterpret_cast<void*>(CapturedMessageBoxA));
    if (mode != TimerMode::HostClock) return;
    PatchImport(module, "user32.dll", "SetTimer", reinterpret_cast<void*>(CapturedSetTimer));
    PatchImport(module, "user32.dll", "KillTimer", reinterpret_cast<void*>(CapturedKillTimer));
}

}  // namespace panelhost
