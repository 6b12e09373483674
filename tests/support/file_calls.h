// The file calls of a loaded module, recorded and passed through: its imports
// of the functions that open, search, stamp or read files by name are patched
// (as panelhost patches its message boxes), so that a test sees each time the
// module looks at a file, and at which.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <winver.h>

#include <string>
#include <vector>

#include "gauge_host/panel_host.h"

namespace filecalls {

struct FileCall {
    std::string function;
    std::string path;
};

// Hands out the live list, not a copy: a later recorded call may move its elements, so keep no
// reference to an entry while the module runs.
inline std::vector<FileCall>& Recorded() {
    static std::vector<FileCall> calls;
    return calls;
}
// Drops the records but leaves the patches in place, so recording goes on.
inline void Clear() { Recorded().clear(); }

// A null path is stored as "", since a std::string cannot be built from a null pointer.
inline void Record(const char* function, const char* path) { Recorded().push_back({function, path ? path : ""}); }
inline void Record(const char* function, const wchar_t* path) {
    std::string narrow;
    // Keeps the low byte of each UTF-16 unit: ASCII survives, but U+0416 becomes 0x16, so expect
    // exact matches for ASCII paths alone.
    for (const wchar_t* c = path; c != nullptr && *c != 0; ++c) narrow += static_cast<char>(*c);
    Record(function, narrow.c_str());
}

// Paths the module took a stamp of (time of last writing and size), in order.
inline std::vector<std::string> Stamps() {
    std::vector<std::string> paths;
    for (const FileCall& call : Recorded()) {
        // GetFileAttributesA and W return no time or size, so they do not count here. Repeated
        // stamps of one path stay in the list.
        if (call.function == "GetFileAttributesExA" || call.function == "GetFileAttributesExW") paths.push_back(call.path);
    }
    return paths;
}
inline size_t StampsOf(const std::string& path) {
    size_t count = 0;
    // The match is byte for byte: after a stamp of "C:\a.wav", asking for "c:\A.wav" or "C:/a.wav"
    // counts 0.
    for (const std::string& stamped : Stamps()) count += stamped == path ? 1 : 0;
    return count;
}

// [SECTION] The replacements ---------------------------------------------------------

inline BOOL WINAPI AttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
    // Recording before the real call, here and in the others, also catches lookups that fail, and
    // leaves the GetLastError value of the real call untouched for the module.
    Record("GetFileAttributesExA", path);
    return GetFileAttributesExA(path, level, data);
}
inline BOOL WINAPI AttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
    Record("GetFileAttributesExW", path);
    return GetFileAttributesExW(path, level, data);
}
inline DWORD WINAPI AttributesA(LPCSTR path) {
    Record("GetFileAttributesA", path);
    return GetFileAttributesA(path);
}
inline DWORD WINAPI AttributesW(LPCWSTR path) {
    Record("GetFileAttributesW", path);
    return GetFileAttributesW(path);
}
inline HANDLE WINAPI FindFirstA(LPCSTR path, LPWIN32_FIND_DATAA found) {
    Record("FindFirstFileA", path);
    return FindFirstFileA(path, found);
}
inline HANDLE WINAPI FindFirstW(LPCWSTR path, LPWIN32_FIND_DATAW found) {
    Record("FindFirstFileW", path);
    return FindFirstFileW(path, found);
}
inline HANDLE WINAPI CreateA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD how,
                             DWORD flags, HANDLE model) {
    // The access and creation mode are not kept, so opening to write looks the same as opening to
    // read.
    Record("CreateFileA", path);
    return CreateFileA(path, access, share, security, how, flags, model);
}
inline HANDLE WINAPI CreateW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD how,
                             DWORD flags, HANDLE model) {
    Record("CreateFileW", path);
    return CreateFileW(path, access, share, security, how, flags, model);
}
inline HFILE WINAPI Open(LPCSTR path, LPOFSTRUCT record, UINT style) {
    Record("OpenFile", path);
    return OpenFile(path, record, style);
}
inline DWORD WINAPI ProfileString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size, LPCSTR path) {
    // Section and key are not kept: five keys read from one file give five records with the same
    // path.
    Record("GetPrivateProfileStringA", path);
    return GetPrivateProfileStringA(section, key, fallback, out, size, path);
}
inline UINT WINAPI ProfileInt(LPCSTR section, LPCSTR key, INT fallback, LPCSTR path) {
    Record("GetPrivateProfileIntA", path);
    return GetPrivateProfileIntA(section, key, fallback, path);
}
inline DWORD WINAPI ProfileSection(LPCSTR section, LPSTR out, DWORD size, LPCSTR path) {
    Record("GetPrivateProfileSectionA", path);
    return GetPrivateProfileSectionA(section, out, size, path);
}
inline DWORD WINAPI ProfileSectionNames(LPSTR out, DWORD size, LPCSTR path) {
    Record("GetPrivateProfileSectionNamesA", path);
    return GetPrivateProfileSectionNamesA(out, size, path);
}
inline BOOL WINAPI VersionInfo(LPCSTR path, DWORD handle, DWORD size, LPVOID data) {
    Record("GetFileVersionInfoA", path);
    return GetFileVersionInfoA(path, handle, size, data);
}
inline DWORD WINAPI VersionInfoSize(LPCSTR path, LPDWORD handle) {
    Record("GetFileVersionInfoSizeA", path);
    return GetFileVersionInfoSizeA(path, handle);
}
inline HMMIO WINAPI MmioOpenA(LPSTR path, LPMMIOINFO info, DWORD flags) {
    // The path may be null when info supplies the source, which records "". Recording first also
    // keeps the name as passed, because MMIO_PARSE writes the full path back into this buffer.
    Record("mmioOpenA", path);
    return mmioOpenA(path, info, flags);
}
inline HMMIO WINAPI MmioOpenW(LPWSTR path, LPMMIOINFO info, DWORD flags) {
    Record("mmioOpenW", path);
    return mmioOpenW(path, info, flags);
}

// Patches every one of these functions the module imports; returns how many.
inline int Watch(HMODULE module) {
    struct Patch {
        const char* dll;
        const char* function;
        void* replacement;
    };
    // The casts to void* hide the signatures from the compiler, so each replacement must match its
    // function's parameters and WINAPI convention by hand; on 32-bit x86 a mismatch would
    // unbalance the stack.
    const Patch patches[] = {
        {"kernel32.dll", "GetFileAttributesExA", reinterpret_cast<void*>(AttributesExA)},
        {"kernel32.dll", "GetFileAttributesExW", reinterpret_cast<void*>(AttributesExW)},
        {"kernel32.dll", "GetFileAttributesA", reinterpret_cast<void*>(AttributesA)},
        {"kernel32.dll", "GetFileAttributesW", reinterpret_cast<void*>(AttributesW)},
        {"kernel32.dll", "FindFirstFileA", reinterpret_cast<void*>(FindFirstA)},
        {"kernel32.dll", "FindFirstFileW", reinterpret_cast<void*>(FindFirstW)},
        {"kernel32.dll", "CreateFileA", reinterpret_cast<void*>(CreateA)},
        {"kernel32.dll", "CreateFileW", reinterpret_cast<void*>(CreateW)},
        {"kernel32.dll", "OpenFile", reinterpret_cast<void*>(Open)},
        {"kernel32.dll", "GetPrivateProfileStringA", reinterpret_cast<void*>(ProfileString)},
        {"kernel32.dll", "GetPrivateProfileIntA", reinterpret_cast<void*>(ProfileInt)},
        {"kernel32.dll", "GetPrivateProfileSectionA", reinterpret_cast<void*>(ProfileSection)},
        {"kernel32.dll", "GetPrivateProfileSectionNamesA", reinterpret_cast<void*>(ProfileSectionNames)},
        {"version.dll", "GetFileVersionInfoA", reinterpret_cast<void*>(VersionInfo)},
        {"version.dll", "GetFileVersionInfoSizeA", reinterpret_cast<void*>(VersionInfoSize)},
        {"winmm.dll", "mmioOpenA", reinterpret_cast<void*>(MmioOpenA)},
        {"winmm.dll", "mmioOpenW", reinterpret_cast<void*>(MmioOpenW)},
    };
    int patched = 0;
    // A function that could not be patched adds 0: if two of the table's entries succeed the
    // result is 2, and 0 means that nothing will be recorded.
    for (const Patch& p : patches) patched += panelhost::PatchImport(module, p.dll, p.function, p.replacement) ? 1 : 0;
    return patched;
}

}  // namespace filecalls
