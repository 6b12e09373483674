// Replacing a loaded module's imports: the host captures message boxes,
// timers and, in tests, the module's DirectSound and Sleep this way, as a
// debugger or shim layer would, without touching the module's file.
#include <string.h>

#include "host_internal.h"

namespace panelhost {

// Addresses in the headers are offsets from the module's base in memory. Null means no DOS
// signature or no import directory, and PatchImport's loop then does not run.
static IMAGE_IMPORT_DESCRIPTOR* FirstImport(HMODULE module) {
    BYTE* base = reinterpret_cast<BYTE*>(module);
    auto dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    auto nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return nullptr;
    return reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
}

static void* ReplaceSlot(void** slot, void* replacement) {
    DWORD oldProtect = 0;
    // The slot may lie in a read-only page, so it is made writable for the store and its old
    // protection is put back after. On failure nothing has been written.
    if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &oldProtect)) return nullptr;
    void* previous = *slot;
    *slot = replacement;
    VirtualProtect(slot, sizeof(void*), oldProtect, &oldProtect);
    return previous;
}

void* PatchImport(HMODULE module, const char* dll, const char* function, void* replacement) {
    if (module == nullptr) return nullptr;
    BYTE* base = reinterpret_cast<BYTE*>(module);
    for (IMAGE_IMPORT_DESCRIPTOR* d = FirstImport(module); d && d->Name != 0; ++d) {
        if (_stricmp(reinterpret_cast<char*>(base + d->Name), dll) != 0) continue;
        // The loader overwrites the FirstThunk slots with addresses, so names come from
        // OriginalFirstThunk where there is one. Both arrays step together: the third name belongs
        // to the third slot.
        auto names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        auto slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal holds a number instead of a name's offset, so it must be
            // skipped before the name is read.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char*>(byName->Name), function) != 0) continue;
            // Matching goes by name, not by the slot's present address, so a replaced import can
            // be replaced again or restored.
            return ReplaceSlot(reinterpret_cast<void**>(&slots->u1.Function), replacement);
        }
    }
    return nullptr;
}

}  // namespace panelhost
