// A record of the activation contexts a loaded module makes, activates and
// releases: its imports of the four kernel32 calls are replaced by recorders
// that pass every call on to Windows. Also whether a library is loaded in
// this process at all.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "gauge_host/panel_host.h"

struct ContextAttempt {
    std::string resource;  // "#101" for an integer identifier
    std::string source;
    DWORD sizeBytes;
    DWORD flags;
    bool created;
};

struct ContextRecord {
    std::vector<ContextAttempt> attempts;
    int activated = 0;
    int deactivated = 0;
    int released = 0;
};

inline ContextRecord& Contexts() {
    static ContextRecord record;
    return record;
}

namespace context_record {

inline HANDLE WINAPI Create(PCACTCTXA description) {
    ContextAttempt a;
    const char* name = description->lpResourceName;
    a.resource = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name;
    a.source = description->lpSource ? description->lpSource : "";
    a.sizeBytes = description->cbSize;
    a.flags = description->dwFlags;
    HANDLE context = CreateActCtxA(description);
    a.created = context != INVALID_HANDLE_VALUE;
    Contexts().attempts.push_back(a);
    return context;
}

inline BOOL WINAPI Activate(HANDLE context, ULONG_PTR* cookie) {
    BOOL done = ActivateActCtx(context, cookie);
    Contexts().activated += done ? 1 : 0;
    return done;
}

inline BOOL WINAPI Deactivate(DWORD flags, ULONG_PTR cookie) {
    BOOL done = DeactivateActCtx(flags, cookie);
    Contexts().deactivated += done ? 1 : 0;
    return done;
}

inline void WINAPI Release(HANDLE context) {
    ++Contexts().released;
    ReleaseActCtx(context);
}

}  // namespace context_record

// Starts a fresh record; false when the module imports none of the calls.
inline bool RecordActivationContexts(HMODULE module) {
    Contexts() = ContextRecord();
    using namespace context_record;
    bool patched = panelhost::PatchImport(module, "kernel32.dll", "CreateActCtxA", reinterpret_cast<void*>(Create));
    panelhost::PatchImport(module, "kernel32.dll", "ActivateActCtx", reinterpret_cast<void*>(Activate));
    panelhost::PatchImport(module, "kernel32.dll", "DeactivateActCtx", reinterpret_cast<void*>(Deactivate));
    panelhost::PatchImport(module, "kernel32.dll", "ReleaseActCtx", reinterpret_cast<void*>(Release));
    return patched;
}

// LoadLibraryA(name) with the context active; the context is released after.
// Null when it cannot be activated or the library does not load.
inline HMODULE LoadInContext(HANDLE context, const char* name) {
    ULONG_PTR cookie = 0;
    if (!ActivateActCtx(context, &cookie)) {
        ReleaseActCtx(context);
        return nullptr;
    }
    HMODULE library = LoadLibraryA(name);
    DeactivateActCtx(0, cookie);
    ReleaseActCtx(context);
    return library;
}

// Whether a module of that file name (any folder) is loaded in this process.
inline bool LibraryLoaded(const char* fileName) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    MODULEENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Module32First(snapshot, &entry); more && !found; more = Module32Next(snapshot, &entry)) {
        found = lstrcmpiA(entry.szModule, fileName) == 0;
    }
    CloseHandle(snapshot);
    return found;
}
