// A run in a child process with this process's own command line: this
// program itself, or a copy of it (made beside the stand-in SimConnect.dll
// under the temporary folder, removed after) stamped with another simulator
// version, or kept from Wine's ALSA driver where the system has no sound
// card. Owns the copy's folder, and the copy's Wine setting, while it runs;
// the child lives in a job that ends it when this process ends, however it
// ends; what a killed one left is swept by the next.
#include "host_relaunch.h"

#include <windows.h>

#include <stdio.h>   // fprintf, snprintf
#include <stdlib.h>  // strtoul
#include <string.h>  // strcmp, _strnicmp

#include <vector>

#include "../gauge_host/panel_host.h"
#include "program_files.h"
#include "text_encoding.h"  // Widen, Narrow, AnsiPath
#include "whole_files.h"    // UnderWine

namespace panelhost {

namespace {

// Wine's settings for one program, by its file name.
const char* WINE_PROGRAM_SETTINGS = "Software\\Wine\\AppDefaults\\";
// A copy's folder under the temporary folder and its file (its setting's
// name), each with the process id of the run that made it.
const char* COPY_FOLDER_PREFIX = "kx4_panelhost_";
const char* COPY_NAME_PREFIX = "panelhost_";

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
        snprintf(text, sizeof(text), "%s%lu_%llu", COPY_FOLDER_PREFIX, GetCurrentProcessId(),
                 static_cast<unsigned long long>(GetTickCount64()));
        std::string made = Narrow(temp) + text;
        if (!CreateDirectoryW(Widen(made).c_str(), nullptr)) return Fail("cannot make " + made, error);
        folder = made;
        snprintf(text, sizeof(text), "%s%lu.exe", COPY_NAME_PREFIX, GetCurrentProcessId());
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

// The job the child runs in: closed when this process ends, however it
// ends (a kill too: the system closes its handles), which ends the child.
HANDLE childJob = nullptr;
HANDLE childProcess = nullptr;
HANDLE childEndEvent = nullptr;  // a child that ends itself when this is set

// Ctrl-C or a closed console ends the child with this process: under Wine
// only the process signalled hears it, on Windows the child hears it too.
BOOL WINAPI EndTheChild(DWORD) {
    if (childEndEvent != nullptr) {
        SetEvent(childEndEvent);
        return TRUE;
    }
    if (childProcess != nullptr && WaitForSingleObject(childProcess, 0) == WAIT_TIMEOUT) {
        fprintf(stderr, "\npanelhost: interrupted: the run did not finish\n");
        if (childJob != nullptr) TerminateJobObject(childJob, 2);
        else TerminateProcess(childProcess, 2);
    }
    return TRUE;
}

}  // namespace

void EndChildBy(HANDLE event) { childEndEvent = event; }

namespace {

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
    EnterEndingJob();
    childJob = NewEndingJob();
    DWORD why = 0;
    if (!StartProcess(program, line, CREATE_SUSPENDED, &startup, &process, &why)) {
        fprintf(stderr, "panelhost: cannot start %s (error %lu)\n", program.c_str(), why);
        return 2;
    }
    // Without a job (a system that allows none here) the child runs unbound, as before.
    if (childJob != nullptr && !AssignProcessToJobObject(childJob, process.hProcess)) {
        CloseHandle(childJob);
        childJob = nullptr;
    }
    childProcess = process.hProcess;
    SetConsoleCtrlHandler(EndTheChild, TRUE);
    ResumeThread(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    SetConsoleCtrlHandler(EndTheChild, FALSE);
    childProcess = nullptr;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (childJob != nullptr) CloseHandle(childJob), childJob = nullptr;
    return static_cast<int>(code);
}

// Whether the run whose process id a copy's name carries is alive: a
// process of that id whose program is a panelhost (an id is used again).
bool OwnerAlive(unsigned long id) {
    if (id == GetCurrentProcessId()) return true;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // someone's we may not see: left alone
    char path[MAX_PATH] = "";
    DWORD size = MAX_PATH;
    bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    bool ours = QueryFullProcessImageNameA(process, 0, path, &size) != 0;
    CloseHandle(process);
    if (!alive) return false;
    if (!ours) return true;
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) name = *c == '\\' || *c == '/' ? c + 1 : name;
    return _strnicmp(name, "panelhost", 9) == 0;
}

// The id after `prefix` in a name; 0 when the name is not one of a copy.
unsigned long OwnerOf(const char* name, const char* prefix) {
    size_t length = strlen(prefix);
    if (_strnicmp(name, prefix, length) != 0) return 0;
    char* end = nullptr;
    unsigned long id = strtoul(name + length, &end, 10);
    return end != name + length ? id : 0;
}

void SweepFolders() {
    wchar_t temp[MAX_PATH] = L"";
    DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) return;
    std::string pattern = Narrow(temp) + COPY_FOLDER_PREFIX + "*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Widen(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = Narrow(found.cFileName);
        unsigned long owner = OwnerOf(name.c_str(), COPY_FOLDER_PREFIX);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || owner == 0 || OwnerAlive(owner)) continue;
        std::string folder = Narrow(temp) + name;
        WIN32_FIND_DATAW file;
        HANDLE files = FindFirstFileW(Widen(folder + "\\*").c_str(), &file);
        if (files != INVALID_HANDLE_VALUE) {
            do {
                std::string left = folder + "\\" + Narrow(file.cFileName);
                if (!(file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW(Widen(left).c_str());
            } while (FindNextFileW(files, &file));
            FindClose(files);
        }
        RemoveDirectoryW(Widen(folder).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void SweepSettings() {
    HKEY settings = nullptr;
    std::string key(WINE_PROGRAM_SETTINGS, strlen(WINE_PROGRAM_SETTINGS) - 1);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &settings) != ERROR_SUCCESS) return;
    std::vector<std::string> left;
    char name[MAX_PATH];
    for (DWORD i = 0;; ++i) {
        DWORD size = MAX_PATH;
        if (RegEnumKeyExA(settings, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        unsigned long owner = OwnerOf(name, COPY_NAME_PREFIX);
        if (owner != 0 && !OwnerAlive(owner)) left.push_back(name);
    }
    RegCloseKey(settings);
    for (const std::string& program : left) RegDeleteTreeA(HKEY_CURRENT_USER, (WINE_PROGRAM_SETTINGS + program).c_str());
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

void SweepLeftCopies() {
    SweepFolders();
    SweepSettings();
}

bool StartProcess(const std::string& program, const std::wstring& commandLine, DWORD flags, STARTUPINFOW* startup,
                  PROCESS_INFORMATION* process, DWORD* why) {
    // Wine's server, busy starting many programs at once, now and then fails
    // a start with an internal error that the next attempt does not meet.
    enum { START_ATTEMPTS = 3 };
    for (int attempt = 0; attempt < START_ATTEMPTS; ++attempt) {
        std::wstring line = commandLine;  // CreateProcessW may write into it
        if (CreateProcessW(Widen(program).c_str(), &line[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr, startup,
                           process)) {
            *why = 0;
            return true;
        }
        *why = GetLastError();
        if (*why != ERROR_INTERNAL_ERROR) break;
    }
    return false;
}

void EnterEndingJob() {
    static bool entered = false;
    if (entered) return;
    entered = true;
    // Kept open for the process's life: when it ends, however it ends, the
    // system closes it, and the job ends every process still in it.
    HANDLE job = NewEndingJob();
    if (job != nullptr && !AssignProcessToJobObject(job, GetCurrentProcess())) CloseHandle(job);
}

HANDLE NewEndingJob() {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);  // its handle not inherited: the child must not hold it open
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

}  // namespace panelhost
