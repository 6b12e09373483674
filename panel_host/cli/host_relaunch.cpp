// A run in a copy of this program stamped with another simulator version:
// the copy made beside the stand-in SimConnect.dll under the temporary
// folder, run with this process's own command line, and removed after.
// Owns the copy's folder while the copy runs.
#include "host_relaunch.h"

#include <windows.h>

#include <stdio.h>  // fprintf, snprintf

#include "../gauge_host/panel_host.h"

namespace panelhost {

namespace {

// Tells a copy where its original lives (for "beside panelhost.exe").
const char* HOME_VARIABLE = "KX4_PANELHOST_HOME";

std::string OwnPath() {
    char path[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? path : "";
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

struct Copy {
    std::string folder, program, simConnect;

    ~Copy() {
        if (!program.empty()) DeleteFileA(program.c_str());
        if (!simConnect.empty()) DeleteFileA(simConnect.c_str());
        if (!folder.empty()) RemoveDirectoryA(folder.c_str());
    }

    bool Make(const std::string& version, std::string* error) {
        char temp[MAX_PATH] = "";
        DWORD length = GetTempPathA(MAX_PATH, temp);
        if (length == 0 || length >= MAX_PATH) return Fail("no temporary folder", error);
        char name[MAX_PATH];
        snprintf(name, sizeof(name), "%skx4_panelhost_%lu_%llu", temp, GetCurrentProcessId(),
                 static_cast<unsigned long long>(GetTickCount64()));
        if (!CreateDirectoryA(name, nullptr)) return Fail(std::string("cannot make ") + name, error);
        folder = name;
        std::string own = OwnPath();
        if (!CopyFileA(own.c_str(), (folder + "\\panelhost.exe").c_str(), TRUE)) {
            return Fail("cannot copy " + own + " into " + folder, error);
        }
        program = folder + "\\panelhost.exe";
        // The stand-in beside the copy, as beside this program: what the modules bind.
        std::string standIn = FolderOf(own) + "SimConnect.dll";
        if (CopyFileA(standIn.c_str(), (folder + "\\SimConnect.dll").c_str(), TRUE)) {
            simConnect = folder + "\\SimConnect.dll";
        }
        return StampProgramVersion(program, version, error);
    }

    static bool Fail(const std::string& why, std::string* error) {
        *error = why + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
};

// The copy keeps the console's Ctrl-C; this process waits for it to end and
// then removes it.
BOOL WINAPI OutliveTheCopy(DWORD) { return TRUE; }

int RunCopy(const Copy& copy) {
    SetEnvironmentVariableA(HOME_VARIABLE, ProgramHome().c_str());
    std::string line = GetCommandLineA();
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(copy.program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        fprintf(stderr, "panelhost: cannot start %s (error %lu)\n", copy.program.c_str(), GetLastError());
        return 2;
    }
    SetConsoleCtrlHandler(OutliveTheCopy, TRUE);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetConsoleCtrlHandler(OutliveTheCopy, FALSE);
    return static_cast<int>(code);
}

}  // namespace

std::string ProgramHome() {
    char home[MAX_PATH] = "";
    DWORD length = GetEnvironmentVariableA(HOME_VARIABLE, home, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return home;
    return FolderOf(OwnPath());
}

int RunAsHostOfVersion(const std::string& version) {
    Copy copy;
    std::string error;
    if (!copy.Make(version, &error)) {
        fprintf(stderr, "panelhost: cannot stand in for version %s: %s\n", version.c_str(), error.c_str());
        return 2;
    }
    return RunCopy(copy);
}

}  // namespace panelhost
