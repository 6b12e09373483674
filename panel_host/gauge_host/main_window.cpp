// The simulator's main window, class "FS98MAIN", which the sound module finds
// for DirectSound's cooperative level.
#include <wchar.h>  // swprintf

#include "host_internal.h"

namespace panelhost {

// Each host process gets a desktop of its own, so that the window a module
// finds by its class is this process's even while other hosts run beside it
// (under Wine every process of a prefix shares the default desktop).
static void UseOwnDesktop() {
    wchar_t name[64];
    swprintf(name, 64, L"panelhost-%lu", GetCurrentProcessId());
    HDESK desktop = CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop != nullptr) SetThreadDesktop(desktop);
}

HWND EnsureMainWindow() {
    static HWND window = nullptr;
    if (window != nullptr) return window;
    UseOwnDesktop();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FS98MAIN";
    RegisterClassW(&wc);
    window = CreateWindowW(L"FS98MAIN", L"panelhost", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr,
                           nullptr, wc.hInstance, nullptr);
    return window;
}

}  // namespace panelhost
