// A module's width from its PE header; the two widths' panelhost programs
// side by side; child processes with their output in a file. Holds no state.
#include "suite_programs.h"

#include <stdio.h>   // fopen
#include <stdint.h>

#include "../whole_files.h"  // FileThere

namespace panelhost {

namespace {

// Finds which width a module has, which panelhost program matches a width, and runs a program as a
// child with its output in a file. ModuleWidth reads just the headers and never loads the module,
// so a module of the other width can be examined too. ProgramOfWidth works from the folder this
// program sits in and checks that the sibling exists. A StartChild that succeeds leaves an open
// process handle in the ChildRun, and FinishChild must follow to wait for it and close it.
enum {
    PE_OFFSET_AT = 0x3C,         // where a DOS header keeps the PE header's offset
    MACHINE_I386 = 0x014C,
    MACHINE_AMD64 = 0x8664,
};

std::string OwnPath() {
    // A path that does not fit is cut short and returns the buffer's size, so that length is
    // treated as a failure and gives an empty path.
    char self[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    return length > 0 && length < MAX_PATH ? self : "";
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameName(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

}  // namespace

int ModuleWidth(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return WIDTH_UNKNOWN;
    unsigned char dos[64] = {};
    uint32_t peAt = 0;
    unsigned char pe[6] = {};
    // The 64 bytes are the whole DOS header, so the four bytes at 0x3C are within the buffer. A
    // shorter file cannot be a module and is of unknown width.
    bool read = fread(dos, 1, sizeof(dos), file) == sizeof(dos) && dos[0] == 'M' && dos[1] == 'Z';
    if (read) {
        // The offset is stored low byte first: F8 00 00 00 means 0xF8. The top byte is cast before
        // its shift because a value of 0x80 or more would not fit a signed int.
        peAt = dos[PE_OFFSET_AT] | dos[PE_OFFSET_AT + 1] << 8 | dos[PE_OFFSET_AT + 2] << 16 |
               static_cast<uint32_t>(dos[PE_OFFSET_AT + 3]) << 24;
        read = fseek(file, static_cast<long>(peAt), SEEK_SET) == 0 && fread(pe, 1, sizeof(pe), file) == sizeof(pe);
    }
    fclose(file);
    if (!read || pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return WIDTH_UNKNOWN;
    // The machine field follows the four signature bytes, also low byte first: 64 86 is 0x8664.
    unsigned machine = pe[4] | pe[5] << 8;
    return machine == MACHINE_I386 ? WIDTH_32 : machine == MACHINE_AMD64 ? WIDTH_64 : WIDTH_UNKNOWN;
}

int OwnWidth() { return sizeof(void*) == 8 ? WIDTH_64 : WIDTH_32; }

std::string ProgramOfWidth(int width, std::string* looked) {
    std::string self = OwnPath();
    // An unknown width is no reason to look elsewhere; this program is used as it is.
    if (width == OwnWidth() || width == WIDTH_UNKNOWN) return self;
    // Always the plain panelhost: a scenario's host version picks its sibling itself.
    std::string folder = FolderOf(self), parent = FolderOf(folder), leaf = NameOf(folder);
    std::string candidate;
    // From C:\p\64-bit, a width of 32 leads to C:\p\32-bit\panelhost.exe.
    if (SameName(leaf, "32-bit") || SameName(leaf, "64-bit")) {
        candidate = parent + (width == WIDTH_64 ? "\\64-bit" : "\\32-bit") + "\\panelhost.exe";
    } else if (SameName(leaf, "bin") && (SameName(NameOf(parent), "i686") || SameName(NameOf(parent), "x86_64"))) {
        // The width's folder is one level higher here: x86_64\bin leads to i686\bin.
        candidate = FolderOf(parent) + (width == WIDTH_64 ? "\\x86_64" : "\\i686") + "\\bin\\panelhost.exe";
    } else {
        candidate = folder + (width == WIDTH_64 ? "\\..\\64-bit" : "\\..\\32-bit") + "\\panelhost.exe";
    }
    if (FileThere(candidate)) return candidate;
    // Set only when the program was not found, so that the caller can say where it was expected.
    if (looked) *looked = candidate;
    return "";
}

bool StartChild(const std::string& program, const std::string& commandLine, const std::string& outputFile,
                ChildRun* child, std::string* error) {
    // The handle has to be inheritable, and CreateProcessA told to pass handles on, or the child
    // could not write to the file.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE output = CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        *error = "cannot write " + outputFile + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // Output and errors share one handle, so both land in the same file in the order written.
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process = {};
    // CreateProcessA wants a buffer it may write to, hence the copy.
    std::string line = commandLine;
    BOOL started = CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &process);
    // Read before CloseHandle, which could replace the error code.
    DWORD why = GetLastError();
    // The child has its own inherited handle; keeping this one would hold the file open after the
    // child ends.
    CloseHandle(output);
    if (!started) {
        *error = "cannot start " + program + " (error " + std::to_string(why) + ")";
        return false;
    }
    CloseHandle(process.hThread);
    child->process = process.hProcess;
    child->startMs = static_cast<double>(GetTickCount64());
    return true;
}

int FinishChild(ChildRun* child) {
    // Stays 1 when the exit code cannot be read, so that case counts as a failed run.
    DWORD code = 1;
    if (child->process == nullptr) return 1;
    // Waits without a limit. Asking for the code earlier would give the still-running status, not
    // the child's result.
    WaitForSingleObject(child->process, INFINITE);
    GetExitCodeProcess(child->process, &code);
    CloseHandle(child->process);
    // Clearing the handle makes a second call return 1 instead of using a closed handle.
    child->process = nullptr;
    return static_cast<int>(code);
}

}  // namespace panelhost
