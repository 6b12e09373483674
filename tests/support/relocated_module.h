// A built module copied into a folder of its own, with a chosen
// SimConnect.dll beside it or none, and the process's DLL search narrowed to
// the system folder when a test wants the normal search to find nothing:
// what binds is then what lies beside the module.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

class RelocatedModule {
public:
    // Copies `original` (and `companion`, when not empty, as SimConnect.dll)
    // into a new folder; `file` is then the copy's path.
    void Make(const std::string& original, const std::string& companion) {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        std::string name = original.substr(original.find_last_of('\\') + 1);
        // Wine reuses process ids, and a SimConnect.dll that a module loaded
        // cannot be deleted before its process ends: a folder of this name may
        // be an earlier process's, still holding one.
        folder = std::string(temp) + "kx4_relocated_" + name.substr(0, name.find('.')) + "_" +
                 std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount64());
        CreateDirectoryA(folder.c_str(), nullptr);
        DeleteFileA(Companion().c_str());
        ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Companion().c_str()))
            << "a SimConnect.dll is left in " << folder;
        file = folder + "\\" + name;
        ASSERT_TRUE(CopyFileA(original.c_str(), file.c_str(), FALSE)) << original;
        if (!companion.empty()) {
            ASSERT_TRUE(CopyFileA(companion.c_str(), Companion().c_str(), FALSE)) << companion;
        }
    }
    void Remove() {
        DeleteFileA(file.c_str());
        DeleteFileA(Companion().c_str());  // fails while loaded: it stays with the process
        RemoveDirectoryA(folder.c_str());
    }
    std::string Companion() const { return folder + "\\SimConnect.dll"; }

    std::string folder;
    std::string file;
};

// Narrows (or widens back to the defaults) the DLL search of the whole
// process; after narrowing, the normal search must find no SimConnect.dll.
inline void RestrictDllSearch(bool restrict) {
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
    auto set = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
    ASSERT_NE(nullptr, set);
    ASSERT_TRUE(set(restrict ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    if (!restrict) return;
    HMODULE found = LoadLibraryA("SimConnect.dll");
    ASSERT_EQ(nullptr, found) << "the normal search still finds a SimConnect.dll";
}
