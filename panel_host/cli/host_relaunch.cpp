// A run in a child process with this process's own command line: this
// program itself, or a copy of it (made beside the stand-in SimConnect.dll
// under the temporary folder, removed after) stamped with another simulator
// version, or kept from Wine's ALSA driver where the system has no sound
// card. Owns the copy's folder, and the copy's Wine setting, while it runs.
#include "host_relaunch.h"

#include <windows.h>

#include <stdio.h>   // fprintf, snprintf
#include <string.h>  // strcmp

#include "../gauge_host/panel_host.h"
#include "program_files.h"
#include "text_encoding.h"  // Widen, Narrow, AnsiPath
#include "whole_files.h"    // UnderWine

namespace panelhost {

namespace {

// Wine's settings for one program, by its file name.
const char* WINE_PROGRAM_SETTINGS = "Software\\Wine\\AppDefaults\\";

// ALSA, a library of the system below Wine, prints its complaints about a
// missing sound card to the process's own error output, which neither
// WINEDEBUG nor any handle or variable a Windows program gives its child
// reaches. Where the system has no sound card (Wine shows the system's /proc
// at Z:) and ALSA is not set up otherwise (ALSA_CONFIG_PATH), Wine's ALSA
// driver could only complain and find nothing.
bool AlsaWouldComplain() {
    if (!UnderWine() || GetEnvironmentVariableA("ALSA_CONFIG_PATH", nullptr, 0) != 0) return false;
    if (GetFileAttributesA("Z:\\proc\\self") == INVALID_FILE_ATTRIBUTES) return false;  // not seen: unknown
    return GetFileAttributesA("Z:\\proc\\asound\\card0") == INVALID_FILE_ATTRIBUTES;
}

// Wine's debug channels are off only with WINEDEBUG=-all (Debian's wine sets
// a WINEDEBUG of its own that leaves its errors on).
bool WineDebugOff() {
    char value[16] = "";
    DWORD length = GetEnvironmentVariableA("WINEDEBUG", value, sizeof(value));
    return length > 0 && length < sizeof(value) && strcmp(value, "-all") == 0;
}

struct Copy {
    std::string folder, name, program, simConnect, settings;

    ~Copy() {
        if (!settings.empty()) RegDeleteTreeA(HKEY_CURRENT_USER, settings.c_str());
        if (!program.empty()) DeleteFileW(Widen(program).c_str());
        if (!simConnect.empty()) DeleteFileW(Widen(simConnect).c_str());
        if (!folder.empty()) RemoveDirectoryW(Widen(folder).c_str());
    }

    // A copy named for this process alone, so that Wine's setting for it is its own.
    bool Make(std::string* error) {
        wchar_t temp[MAX_PATH] = L"";
        DWORD length = GetTempPathW(MAX_PATH, temp);
        if (length == 0 || length >= MAX_PATH) return Fail("no temporary folder", error);
        char text[MAX_PATH];
        snprintf(text, sizeof(text), "kx4_panelhost_%lu_%llu", GetCurrentProcessId(),
                 static_cast<unsigned long long>(GetTickCount64()));
        std::string made = Narrow(temp) + text;
        if (!CreateDirectoryW(Widen(made).c_str(), nullptr)) return Fail("cannot make " + made, error);
        folder = made;
        snprintf(text, sizeof(text), "panelhost_%lu.exe", GetCurrentProcessId());
        name = text;
        std::string own = OwnProgramPath();
        if (!CopyFileW(Widen(own).c_str(), Widen(folder + "\\" + name).c_str(), TRUE)) {
            return Fail("cannot copy " + own + " into " + folder, error);
        }
        program = folder + "\\" + name;
        // The stand-in beside the copy, as beside this program: what the modules bind.
        std::string standIn = FolderOf(own) + "SimConnect.dll";
        if (CopyFileW(Widen(standIn).c_str(), Widen(folder + "\\SimConnect.dll").c_str(), TRUE)) {
            simConnect = folder + "\\SimConnect.dll";
        }
        return true;
    }

    // Wine's ALSA driver left out of this copy alone, for as long as it lives.
    void WithoutAlsa() {
        std::string key = WINE_PROGRAM_SETTINGS + name + "\\DllOverrides";
        HKEY overrides = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &overrides,
                            nullptr) != ERROR_SUCCESS) {
            return;
        }
        settings = WINE_PROGRAM_SETTINGS + name;
        RegSetValueExA(overrides, "winealsa.drv", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
        RegCloseKey(overrides);
    }

    static bool Fail(const std::string& why, std::string* error) {
        *error = why + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
};

// The child keeps the console's Ctrl-C; this process waits for it to end and
// then removes its copy.
BOOL WINAPI OutliveTheChild(DWORD) { return TRUE; }

// The child inherits this process's environment, console and handles; with
// quietWine, Wine's debug channels are off in it. A copy of this program
// (asCopy) is told where its original lives.
int RunProgram(const std::string& program, bool quietWine, bool asCopy = true) {
    if (asCopy) SetEnvironmentVariableW(Widen(PROGRAM_HOME_VARIABLE).c_str(), Widen(ProgramHome()).c_str());
    if (quietWine) SetEnvironmentVariableA("WINEDEBUG", "-all");
    // The command line as it came, in UTF-16: a name in any script reaches the child whole.
    std::wstring line = GetCommandLineW();
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(Widen(program).c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        fprintf(stderr, "panelhost: cannot start %s (error %lu)\n", program.c_str(), GetLastError());
        return 2;
    }
    SetConsoleCtrlHandler(OutliveTheChild, TRUE);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetConsoleCtrlHandler(OutliveTheChild, FALSE);
    return static_cast<int>(code);
}

}  // namespace

bool WineWouldChatter() { return UnderWine() && (!WineDebugOff() || AlsaWouldComplain()); }

bool IsChildRun() { return GetEnvironmentVariableW(Widen(PROGRAM_HOME_VARIABLE).c_str(), nullptr, 0) != 0; }

int RunInChild(const std::string& version, bool quietWine) {
    // A child never runs on in another: whatever it was given, it runs.
    if (IsChildRun()) {
        fprintf(stderr, "panelhost: a run in a copy of panelhost asked for another copy\n");
        return 2;
    }
    bool withoutAlsa = quietWine && AlsaWouldComplain();
    if (version.empty() && !withoutAlsa) return RunProgram(OwnProgramPath(), quietWine);
    Copy copy;
    std::string error;
    // The version stamp's calls take the copy's path in the ANSI code page (its short name past it).
    std::string ansiCopy;
    bool made = copy.Make(&error);
    if (made && !AnsiPath(copy.program, &ansiCopy)) {
        made = false;
        error = copy.program + " is not in " + AnsiCodePageName();
    }
    if (!made || (!version.empty() && !StampProgramVersion(ansiCopy, version, &error))) {
        fprintf(stderr, "panelhost: cannot run on in a copy of this program%s: %s\n",
                version.empty() ? "" : (" for version " + version).c_str(), error.c_str());
        return 2;
    }
    if (withoutAlsa) copy.WithoutAlsa();
    return RunProgram(copy.program, quietWine);
}

int RunInProgram(const std::string& program) { return RunProgram(program, false, false); }

}  // namespace panelhost
