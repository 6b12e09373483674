// The simulator's main window, class "FS98MAIN", which the sound module finds
// for DirectSound's cooperative level.
#include "host_internal.h"

namespace panelhost {

HWND EnsureMainWindow() {
    static HWND window = nullptr;
    if (window != nullptr) return window;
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
