// A run's module file: whether it is there, in which of the places a
// scenario's `module` is looked for, and whether it is of this program's
// width, read from its PE header. Owns no state.
#include "module_file.h"

#include <windows.h>

#include <vector>

#include "host_relaunch.h"  // ProgramHome
#include "whole_files.h"  // FileThere

namespace panelhost {

namespace {

enum : WORD { MACHINE_I386 = 0x014C, MACHINE_AMD64 = 0x8664 };


bool Absolute(const std::string& path) {
    return path.find(':') != std::string::npos || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

std::string CurrentFolder() {
    char folder[MAX_PATH] = "";
    DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) return "";
    std::string text(folder);
    return text.back() == '\\' ? text : text + "\\";
}

// The places a name without a folder is looked for, in order.
std::vector<std::string> Places(const std::string& named, const std::string& scenarioFolder) {
    if (Absolute(named)) return {named};
    std::vector<std::string> places;
    for (const std::string& folder : {scenarioFolder, ProgramHome(), CurrentFolder()}) {
        if (!folder.empty()) places.push_back(folder + named);
    }
    return places;
}

// The machine a PE file is built for; 0 when it is no PE file.
WORD Machine(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    IMAGE_DOS_HEADER dos = {};
    DWORD read = 0;
    WORD machine = 0;
    if (ReadFile(file, &dos, sizeof(dos), &read, nullptr) && read == sizeof(dos) && dos.e_magic == IMAGE_DOS_SIGNATURE &&
        SetFilePointer(file, dos.e_lfanew, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) {
        DWORD signature = 0;
        IMAGE_FILE_HEADER header = {};
        if (ReadFile(file, &signature, sizeof(signature), &read, nullptr) && signature == IMAGE_NT_SIGNATURE &&
            ReadFile(file, &header, sizeof(header), &read, nullptr) && read == sizeof(header)) {
            machine = header.Machine;
        }
    }
    CloseHandle(file);
    return machine;
}

// The panelhost of the other width where dist (panelhost\32-bit, 64-bit) or
// the build (build\i686\bin, x86_64\bin) keeps it.
std::string OtherProgram() {
    bool wide = sizeof(void*) == 8;
    std::string home = ProgramHome();
    const char* places[] = {wide ? "..\\32-bit\\panelhost.exe" : "..\\64-bit\\panelhost.exe",
                            wide ? "..\\..\\i686\\bin\\panelhost.exe" : "..\\..\\x86_64\\bin\\panelhost.exe"};
    for (const char* place : places) {
        char full[MAX_PATH] = "";
        DWORD length = GetFullPathNameA((home + place).c_str(), MAX_PATH, full, nullptr);
        if (length > 0 && length < MAX_PATH && FileThere(full)) return full;
    }
    return std::string("the ") + (wide ? "32" : "64") + "-bit panelhost.exe";
}

}  // namespace

std::string ModuleRefusal(const std::string& named, const std::string& resolved, const std::string& scenarioFolder) {
    std::string path = FileThere(resolved) ? resolved : "";
    for (const std::string& place : Places(named, scenarioFolder)) {
        if (path.empty() && FileThere(place)) path = place;
    }
    if (path.empty()) {
        std::string text = "no module " + named + ": looked for";
        for (const std::string& place : Places(named, scenarioFolder)) text += "\n  " + place;
        return text;
    }
    WORD own = sizeof(void*) == 8 ? MACHINE_AMD64 : MACHINE_I386;
    WORD machine = Machine(path);
    if (machine == own) return "";
    if (machine == MACHINE_I386 || machine == MACHINE_AMD64) {
        const char* width = machine == MACHINE_AMD64 ? "64" : "32";
        return path + " is a " + width + "-bit module, for a " + width + "-bit simulator: this panelhost is " +
               (own == MACHINE_AMD64 ? "64" : "32") + "-bit; run it with " + OtherProgram();
    }
    return path + " is not a Windows module (no PE header of either width)";
}

}  // namespace panelhost
