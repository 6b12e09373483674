// One configuration file loaded by the real module both ways, each from a
// fresh host: from its six sections, as the module reads a file, and key by
// key (panelhost's ReadKeyByKey makes every section read answer that it does
// not fit). What each load did (every host call, every message box) and what
// it built (the module's table and engine-wide values, read in place at the
// addresses its symbol table gives) must be the same.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "module_symbols.h"
#include "gauge_host/panel_host.h"
#include "scratch_files.h"
#include "sound_module/state/sound_table.h"  // the table's layout, as the module is built with it
#include "test_paths.h"
#include "written_inis.h"

namespace read_ways {

// [SECTION] What a load did and built

struct Load {
    std::vector<std::string> calls;  // every host call, in order
    std::vector<std::string> boxes;
    std::vector<std::string> table;  // a line for the engine-wide values, then one an entry
};

inline std::string Bits(double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof(bits));
    char text[24];
    snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

inline std::string SlotText(const LVarSlot& slot) {
    return std::to_string(slot.id) + " " + Bits(slot.value) + " '" +
           std::string(slot.name, strnlen(slot.name, LVAR_NAME_SIZE)) + "'";
}

inline std::string OwnedSlotText(const LVarSlot* slot, const LVarSlot& place) {
    if (slot == nullptr) return "none";
    return std::string(slot == &place ? "" : "elsewhere ") + SlotText(*slot);
}

template <typename T>
T* ModuleGlobal(HMODULE module, const char* name) {
    void* address = module_symbols::Global(module, name);
    EXPECT_NE(nullptr, address) << "the module's file names no " << name;
    return static_cast<T*>(address);
}

// The table as the load left it, every field of every entry.
inline std::vector<std::string> TableOf(HMODULE module) {
    std::vector<std::string> lines;
    cSoundEntry** table = ModuleGlobal<cSoundEntry*>(module, "SoundTable");
    cSoundDetails** details = ModuleGlobal<cSoundDetails*>(module, "SoundDetails");
    int* count = ModuleGlobal<int>(module, "SoundCount");
    int* errorFlag = ModuleGlobal<int>(module, "errorFlagValue");
    int* mode = ModuleGlobal<int>(module, "OldVolumeMode");
    LVarSlot* configVariables = ModuleGlobal<LVarSlot>(module, "ConfigVariables");
    char* configPath = ModuleGlobal<char>(module, "ConfigPath");
    if (!table || !details || !count || !errorFlag || !mode || !configVariables || !configPath) return lines;
    std::string head = "count " + std::to_string(*count) + " error flag " + std::to_string(*errorFlag) + " mode " +
                       std::to_string(*mode) + " path '" + std::string(configPath, strnlen(configPath, TEXT_SIZE)) +
                       "'";
    for (int i = 0; i < ConfigVariableCount; ++i) head += " | " + SlotText(configVariables[i]);
    lines.push_back(head);
    if (*table == nullptr) {
        lines.push_back("no table");
        return lines;
    }
    for (int i = 0; i <= *count; ++i) {
        const cSoundEntry& e = (*table)[i];
        const cSoundDetails& d = (*details)[i];
        char state[256];
        snprintf(state, sizeof(state), "%d: ids %d %d %d %d action %d volume %d pan %d rate %d flags %d %d %d %d %d sound %p",
                 i, e.controlId, e.volumeVarId, e.panVarId, e.frequencyVarId, e.action, e.volume, e.pan, e.frequency,
                 e.loaded, e.started, e.failed, e.playMode, e.variables, static_cast<void*>(e.sound));
        lines.push_back(std::string(state) + " file '" + std::string(d.fileName, strnlen(d.fileName, TEXT_SIZE)) +
                        "' control " + SlotText(d.control) + " volume " + OwnedSlotText(d.volumeVar, d.volumeSlot) +
                        " pan " + OwnedSlotText(d.panVar, d.panSlot) + " rate " +
                        OwnedSlotText(d.frequencyVar, d.frequencySlot));
    }
    return lines;
}

// [SECTION] How the file was read

// The profile calls a load made, counted as they pass.
struct ProfileCounts {
    int sections = 0;
    int keys = 0;  // GetPrivateProfileStringA and GetPrivateProfileIntA
};

inline ProfileCounts& Counts() {
    static ProfileCounts counts;
    return counts;
}

inline DWORD WINAPI CountedSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file) {
    ++Counts().sections;
    return GetPrivateProfileSectionA(section, buffer, size, file);
}

inline DWORD WINAPI CountedString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size, LPCSTR file) {
    ++Counts().keys;
    return GetPrivateProfileStringA(section, key, fallback, out, size, file);
}

inline UINT WINAPI CountedInt(LPCSTR section, LPCSTR key, INT fallback, LPCSTR file) {
    ++Counts().keys;
    return GetPrivateProfileIntA(section, key, fallback, file);
}

// [SECTION] Loading both ways

// The element-list and key-handler calls name addresses in the module, which
// two copies of it hold at different places; what the file gives shows in
// the others.
inline bool ShowsAddresses(int entry) {
    return (entry >= PANELS_ELEMENT_LIST_QUERY && entry <= PANELS_ELEMENT_LIST_KILL) ||
           entry == PANELS_REGISTER_KEY_EVENT_HANDLER || entry == PANELS_UNREGISTER_KEY_EVENT_HANDLER;
}

// One load by a loaded module in a fresh host: start and install the gauge,
// run the update that locates and loads the file, record, stop.
inline Load LoadWith(panelhost::GaugeModule& module, const std::string& parameters, bool keyByKey) {
    panelhost::ResetHost();
    HMODULE handle = module.Handle();
    if (keyByKey) {
        EXPECT_TRUE(panelhost::ReadKeyByKey(handle, true));
    } else {
        panelhost::PatchImport(handle, "kernel32.dll", "GetPrivateProfileSectionA",
                               reinterpret_cast<void*>(CountedSection));
    }
    panelhost::PatchImport(handle, "kernel32.dll", "GetPrivateProfileStringA", reinterpret_cast<void*>(CountedString));
    panelhost::PatchImport(handle, "kernel32.dll", "GetPrivateProfileIntA", reinterpret_cast<void*>(CountedInt));
    Counts() = ProfileCounts();
    module.SetParameters(parameters.c_str());
    module.Start();
    module.Install();
    module.Frame();
    Load load;
    for (const panelhost::CallRecord& call : panelhost::Calls()) {
        if (ShowsAddresses(call.entry)) continue;
        load.calls.push_back(std::to_string(call.entry) + " " + call.text);
    }
    for (const panelhost::MessageBoxRecord& box : panelhost::MessageBoxes()) {
        load.boxes.push_back(std::to_string(box.flags) + " '" + box.caption + "' '" + box.text + "'");
    }
    load.table = TableOf(handle);
    module.Stop();
    return load;
}

// The same by a freshly loaded module (a module keeps its status variables'
// identifiers from one start to the next, so each way starts from the first).
inline Load LoadOnce(const std::string& modulePath, const std::string& parameters, bool keyByKey) {
    panelhost::GaugeModule module;
    if (!module.Load(modulePath, panelhost::TimerMode::HostClock)) {
        ADD_FAILURE() << module.LoadError();
        return Load();
    }
    return LoadWith(module, parameters, keyByKey);
}

// Where two lists first differ, or empty when they are the same.
inline std::string FirstDifference(const char* what, const std::vector<std::string>& bySections,
                                   const std::vector<std::string>& byKeys) {
    size_t n = bySections.size() < byKeys.size() ? bySections.size() : byKeys.size();
    for (size_t i = 0; i < n; ++i) {
        if (bySections[i] != byKeys[i]) {
            return std::string(what) + " " + std::to_string(i) + ":\n  by sections: " + bySections[i] +
                   "\n  key by key:  " + byKeys[i];
        }
    }
    if (bySections.size() == byKeys.size()) return "";
    return std::string(what) + ": " + std::to_string(bySections.size()) + " by sections, " +
           std::to_string(byKeys.size()) + " key by key";
}

// How the sections way went, for the counts a run prints.
enum Outcome { FROM_SECTIONS, SOME_KEYS_ASKED, KEY_BY_KEY, NOT_READ };

struct Comparison {
    std::string difference;  // empty: the same
    Outcome outcome = NOT_READ;
};

inline Comparison Compared(const Load& bySections, const ProfileCounts& counts, const Load& byKeys) {
    Comparison result;
    if (counts.sections == 0) {
        result.outcome = NOT_READ;
    } else if (counts.sections < 6) {
        result.outcome = KEY_BY_KEY;
    } else {
        result.outcome = counts.keys == 0 ? FROM_SECTIONS : SOME_KEYS_ASKED;
    }
    result.difference = FirstDifference("host call", bySections.calls, byKeys.calls);
    if (result.difference.empty()) result.difference = FirstDifference("box", bySections.boxes, byKeys.boxes);
    if (result.difference.empty()) result.difference = FirstDifference("table line", bySections.table, byKeys.table);
    return result;
}

// The file at `parameters` (as the gauge's parameter text) loaded both ways,
// each by a fresh load of the module in `modulePath`.
inline Comparison CompareWays(const std::string& modulePath, const std::string& parameters) {
    Load bySections = LoadOnce(modulePath, parameters, false);
    ProfileCounts counts = Counts();
    Load byKeys = LoadOnce(modulePath, parameters, true);
    return Compared(bySections, counts, byKeys);
}

// For many files: two copies of the module, loaded once, one always reading
// by sections, the other always key by key. Both go through the same files in
// the same order, each start in a fresh host, so each load finds both in the
// same state, as a fresh load would, without the time a load of the library
// takes under Wine.
class ModulePair {
public:
    bool Open(const std::string& folder) {
        for (int i = 0; i < 2; ++i) {
            std::string copy = folder + (i == 0 ? "\\by_sections" : "\\by_keys");
            if (!MakeFolders(copy) || !CopyFileA(BinPath("kx4_sound.gau").c_str(), (copy + "\\kx4_sound.gau").c_str(), FALSE)) {
                return false;
            }
            if (!modules_[i].Load(copy + "\\kx4_sound.gau", panelhost::TimerMode::HostClock)) return false;
        }
        return true;
    }
    void Close() {
        modules_[0].Unload();
        modules_[1].Unload();
    }
    Comparison Compare(const std::string& parameters) {
        Load bySections = LoadWith(modules_[0], parameters, false);
        ProfileCounts counts = Counts();
        Load byKeys = LoadWith(modules_[1], parameters, true);
        return Compared(bySections, counts, byKeys);
    }

private:
    panelhost::GaugeModule modules_[2];
};

// A file written now reads, for the profile API, as changed in the last
// seconds, and it then reads the file again at every call: a file of a
// thousand sounds read key by key would take seconds. Its time is set back
// (a second apart for each file, so that a path written again is read again).
inline void Age(const std::string& path) {
    static ULONGLONG serial = 0;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= (3600ULL + ++serial) * 10000000ULL;
    FILETIME old = {t.LowPart, t.HighPart};
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFileTime(file, nullptr, nullptr, &old);
    CloseHandle(file);
}

inline std::string Shown(const std::string& text) {
    std::string shown;
    for (unsigned char c : text) {
        if (c == '\n') {
            shown += "\\n\n";
        } else if (c < 32 || c >= 127 || c == '\\') {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\x%02x", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

// The folders on a file's way that do not exist yet, deepest first.
inline std::vector<std::string> MissingFolders(const std::string& path) {
    std::vector<std::string> missing;
    for (std::string folder = ParentFolder(path); folder.size() > 3 && !IsFolder(folder);
         folder = ParentFolder(folder)) {
        missing.push_back(folder);
    }
    return missing;
}

// The files a test wrote, each written again as it was and loaded both ways
// by the module beside the program; a file still there is left as it is now.
inline int ExpectReadTheSameBothWays(const std::vector<WrittenIni>& files) {
    int failures = 0;
    for (const WrittenIni& ini : files) {
        const bool there = IsFile(ini.path);
        const std::string now = there ? ReadAll(ini.path) : std::string();
        std::vector<std::string> made = MissingFolders(ini.path);
        if (!WriteTextFile(ini.path, ini.text)) {
            ADD_FAILURE() << "cannot write " << ini.path << " again";
            continue;
        }
        Age(ini.path);
        Comparison c = CompareWays(BinPath("kx4_sound.gau"), ini.path);
        if (!c.difference.empty() && ++failures <= 5) {
            ADD_FAILURE() << ini.path << " reads otherwise by sections than key by key:\n"
                          << c.difference << "\n--- the file:\n"
                          << Shown(ini.text);
        }
        if (there) {
            WriteTextFile(ini.path, now);
        } else {
            DeleteFileA(ini.path.c_str());
        }
        for (const std::string& folder : made) RemoveDirectoryA(folder.c_str());
    }
    EXPECT_EQ(0, failures) << "of " << files.size() << " files";
    return static_cast<int>(files.size());
}

// Every configuration file a test writes is read both ways as the test ends,
// as part of that test: alone, in any order and repeated, each test checks
// the files it wrote. A program installs it once, before its tests run
// (ReadEachTestsFilesBothWays); the run's count is printed at its end.
class EachTestsFiles : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::vector<WrittenIni> files;
        files.swap(WrittenInis());  // what was written since the last test ended
        if (files.empty()) return;
        files_ += ExpectReadTheSameBothWays(files);
        ++tests_;
        WrittenInis().clear();  // writing them again noted them again
    }
    void OnTestIterationEnd(const ::testing::UnitTest&, int) override {
        printf("read both ways: %d configuration files of %d tests\n", files_, tests_);
        fflush(stdout);
        files_ = 0;
        tests_ = 0;
    }

private:
    int files_ = 0;
    int tests_ = 0;
};

inline bool ReadEachTestsFilesBothWays() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new EachTestsFiles);
    return true;
}

}  // namespace read_ways
