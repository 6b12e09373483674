// Host information: the module's and the host program's paths and folders,
// the host program's file version and the system text left by the module-path
// look-up. Owns those texts, the version slots' values and the host's version
// block, which is kept from ReadHostInfo until FreeHostVersionBlock.
#include "host_info.h"

#include <windows.h>

#define PSAPI_VERSION 1  // GetModuleFileNameExA from psapi.dll, present on every Windows
#include <psapi.h>    // GetModuleFileNameExA
#include <shlwapi.h>  // PathRemoveFileSpecA
#include <stdlib.h>   // calloc, free

#include "../state/module_globals.h"
#include "../state/system_text.h"

char ModulePath[TEXT_SIZE] = "";
char ModulePathCaption[TEXT_SIZE] = "";
char ModuleFolder[TEXT_SIZE] = "";
char HostProgramPath[TEXT_SIZE] = "";
char HostFolder[TEXT_SIZE] = "";
char SystemErrorText[TEXT_SIZE] = "";
uint16_t HostMajorVersion = 0;
int HostInfoStale = 1;
uint16_t HostFileVersion[4] = {0, 0, 0, 0};

static void* HostVersionBlock = nullptr;

struct FileVersion {
    uint16_t major;
    uint16_t minor;
    uint32_t build;
};

// [SECTION] Paths --------------------------------------------------------------

// A path that does not fit is refused (left empty) rather than cut: a cut
// path can name another file. GetModuleFileNameA fills the whole buffer when
// the path is too long, so a full buffer means it did not fit.
static bool TakeModuleFileName(HMODULE module, char* path) {
    DWORD length = GetModuleFileNameA(module, path, TEXT_SIZE);
    if (length > 0 && length < TEXT_SIZE) return true;
    if (length >= TEXT_SIZE) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    path[0] = 0;
    return false;
}

// This query cuts a long path silently; a path that fills the buffer is
// taken as cut.
static bool TakeProcessModuleFileName(char* path) {
    DWORD length = GetModuleFileNameExA(GetCurrentProcess(), ModuleInstance, path, TEXT_SIZE);
    if (length > 0 && length < TEXT_SIZE - 1) return true;
    path[0] = 0;
    return false;
}

static void FolderOf(const char* path, char* folder) {
    lstrcpynA(folder, path, TEXT_SIZE);
    if (folder[0] != 0) PathRemoveFileSpecA(folder);
}

static void SetSystemErrorText(DWORD code) { SystemTextInto(code, SystemErrorText, TEXT_SIZE); }

// ModulePath and SystemErrorText: the module's own path, asked again of the
// process's module list when the first look-up gives nothing.
static void ReadModulePath() {
    SetLastError(0);
    if (!TakeModuleFileName(ModuleInstance, ModulePath)) {
        SetSystemErrorText(GetLastError());
        SetLastError(0);
    }
    bool secondGavePath = false;
    if (ModulePath[0] == 0) {
        secondGavePath = TakeProcessModuleFileName(ModulePath);
        SetLastError(0);
    }
    if (secondGavePath) return;
    SetSystemErrorText(GetLastError());
    SetLastError(0);
}

static void ReadModulePathCaption() {
    ModulePathCaption[0] = 0;
    if (ModuleInstance != nullptr) TakeModuleFileName(ModuleInstance, ModulePathCaption);
}

static void ComputeFolders() {
    char programPath[TEXT_SIZE];
    TakeModuleFileName(nullptr, programPath);
    FolderOf(ModulePath, ModuleFolder);
    FolderOf(programPath, HostFolder);
}

// [SECTION] Version --------------------------------------------------------------

// Reads the host program's version block and keeps it; all zero when the
// program has none or its fixed part cannot be read.
static FileVersion ReadHostVersion() {
    FileVersion version = {0, 0, 0};
    for (uint16_t& part : HostFileVersion) part = 0;
    FreeHostVersionBlock();
    if (HostProgramPath[0] == 0) return version;
    DWORD handle = 0;
    DWORD sizeBytes = GetFileVersionInfoSizeA(HostProgramPath, &handle);
    if (sizeBytes == 0) return version;
    HostVersionBlock = calloc(sizeBytes, 1);
    if (HostVersionBlock == nullptr) return version;
    if (!GetFileVersionInfoA(HostProgramPath, 0, sizeBytes, HostVersionBlock)) return version;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedBytes = 0;
    if (!VerQueryValueA(HostVersionBlock, "\\", reinterpret_cast<void**>(&fixed), &fixedBytes)) return version;
    if (fixed == nullptr || fixedBytes < sizeof(VS_FIXEDFILEINFO)) return version;
    version.major = HIWORD(fixed->dwFileVersionMS);
    version.minor = LOWORD(fixed->dwFileVersionMS);
    HostFileVersion[0] = version.major;
    HostFileVersion[1] = version.minor;
    HostFileVersion[2] = HIWORD(fixed->dwFileVersionLS);
    HostFileVersion[3] = LOWORD(fixed->dwFileVersionLS);
    // A.B.0.D counts as build D: the third number when there is one, else the
    // whole least significant half, which then equals the fourth.
    version.build = HIWORD(fixed->dwFileVersionLS) != 0 ? HIWORD(fixed->dwFileVersionLS) : fixed->dwFileVersionLS;
    return version;
}

void FreeHostVersionBlock() {
    free(HostVersionBlock);
    HostVersionBlock = nullptr;
}

// [SECTION] Entry points -----------------------------------------------------------

void ReadHostInfo() {
    ReadModulePath();
    TakeModuleFileName(nullptr, HostProgramPath);
    FileVersion version = ReadHostVersion();
    HostMajorVersion = version.major;
    SlotFSVersionMajor.WriteNamed("FSVersionMajor", version.major);
    SlotFSVersionMinor.WriteNamed("FSVersionMinor", version.minor);
    SlotFSVersionBuild.WriteNamed("FSVersionBuild", version.build);
    ComputeFolders();
    ReadModulePathCaption();
    HostInfoStale = 0;
}

void RefreshFolders() {
    ComputeFolders();
    ReadModulePathCaption();
}

void RereadModulePath() { TakeModuleFileName(ModuleInstance, ModulePath); }

void ClearHostTexts() {
    SystemErrorText[0] = 0;
    ModulePath[0] = 0;
    ModuleFolder[0] = 0;
    HostFolder[0] = 0;
    HostProgramPath[0] = 0;
}
