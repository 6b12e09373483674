// A module's profile reads kept to one key at a time: its import of
// GetPrivateProfileSectionA answers that no section fits the buffer it is
// given, as the profile API answers for a section too large. A module that
// reads its configuration by sections then reads every key on its own, so
// that tests and benchmarks can set the two ways side by side.
#include "host_internal.h"

namespace panelhost {

// What GetPrivateProfileSectionA returns for a section cut to fit: the
// buffer's size less two, with an empty list in it.
static DWORD WINAPI NoSectionFits(LPCSTR, LPSTR buffer, DWORD sizeChars, LPCSTR) {
    if (buffer == nullptr || sizeChars < 2) return 0;
    buffer[0] = 0;
    buffer[1] = 0;
    return sizeChars - 2;
}

bool ReadKeyByKey(HMODULE module, bool keyByKey) {
    void* function = keyByKey ? reinterpret_cast<void*>(NoSectionFits)
                              : reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"),
                                                                       "GetPrivateProfileSectionA"));
    return PatchImport(module, "kernel32.dll", "GetPrivateProfileSectionA", function) != nullptr;
}

}  // namespace panelhost
