// Where panelhost's programs are: this one's file and home, the other
// width's beside it, a module's width read from its PE header. Owns no state.
#include "program_files.h"

#include <windows.h>

#include <stdio.h>   // fread
#include <stdint.h>

#include "text_encoding.h"  // Widen, Narrow
#include "whole_files.h"    // FileThere, OpenFile

namespace panelhost {

const char* const PROGRAM_HOME_VARIABLE = "KX4_PANELHOST_HOME";

namespace {

enum {
    PE_OFFSET_AT = 0x3C,  // where a DOS header keeps the PE header's offset
    MACHINE_I386 = 0x014C,
    MACHINE_AMD64 = 0x8664,
};

// The last part of a folder given with its trailing separator.
std::string LeafOf(const std::string& folder) {
    // "C:\d\64-bit\" gives "64-bit".
    std::string path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(const std::string& folder) {
    // The trailing separators go first, since FolderOf would otherwise give the same folder back:
    // "C:\d\64-bit\" becomes "C:\d\64-bit", whose folder is "C:\d\".
    std::string path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return FolderOf(path);
}

// Case is ignored, as Windows does in file names.
bool SameName(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

}  // namespace

std::string OwnProgramPath() {
    wchar_t path[MAX_PATH] = L"";
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path cut short is reported as a length equal to the buffer's, so MAX_PATH itself counts as
    // not fitting.
    return length > 0 && length < MAX_PATH ? Narrow(path) : "";
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string ProgramHome() {
    wchar_t home[MAX_PATH] = L"";
    DWORD length = GetEnvironmentVariableW(Widen(PROGRAM_HOME_VARIABLE).c_str(), home, MAX_PATH);
    // An unset variable gives 0 and one too long gives the size needed; both fall through to this
    // program's own folder. The value is returned as it stands, so it must be set with its
    // trailing separator: callers append file names directly.
    if (length > 0 && length < MAX_PATH) return Narrow(home);
    return FolderOf(OwnProgramPath());
}

int ModuleWidth(const std::string& path) {
    FILE* file = OpenFile(path, "rb");
    if (file == nullptr) return WIDTH_UNKNOWN;
    unsigned char dos[64] = {};
    uint32_t peAt = 0;
    unsigned char pe[6] = {};
    // A file shorter than the 64-byte DOS header is refused before its signature is looked at.
    bool read = fread(dos, 1, sizeof(dos), file) == sizeof(dos) && dos[0] == 'M' && dos[1] == 'Z';
    if (read) {
        // The offset is little-endian: bytes F8 00 00 00 give 0xF8. The top byte is widened to
        // unsigned before its shift, because a promoted int could overflow into the sign bit.
        peAt = dos[PE_OFFSET_AT] | dos[PE_OFFSET_AT + 1] << 8 | dos[PE_OFFSET_AT + 2] << 16 |
               static_cast<uint32_t>(dos[PE_OFFSET_AT + 3]) << 24;
        // Six bytes cover the four of the PE signature and the two of the machine field after it.
        read = fseek(file, static_cast<long>(peAt), SEEK_SET) == 0 && fread(pe, 1, sizeof(pe), file) == sizeof(pe);
    }
    fclose(file);
    if (!read || pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return WIDTH_UNKNOWN;
    unsigned machine = pe[4] | pe[5] << 8;
    // A valid PE file for another machine, such as ARM64, is WIDTH_UNKNOWN too.
    return machine == MACHINE_I386 ? WIDTH_32 : machine == MACHINE_AMD64 ? WIDTH_64 : WIDTH_UNKNOWN;
}

int OwnWidth() { return sizeof(void*) == 8 ? WIDTH_64 : WIDTH_32; }

// Anything but WIDTH_64 reads as "32-bit", WIDTH_UNKNOWN included, so callers deal with an unknown
// width first.
const char* WidthWords(int width) { return width == WIDTH_64 ? "64-bit" : "32-bit"; }

std::string ProgramOfWidth(int width, std::string* looked) {
    std::string home = ProgramHome();
    std::string original = home + "panelhost.exe";
    // The name in the home folder comes first, since in a stamped copy OwnProgramPath is the copy;
    // the own path serves when the home holds no panelhost.exe.
    if (!FileThere(original)) original = OwnProgramPath();
    if (width == OwnWidth() || width == WIDTH_UNKNOWN) return original;
    std::string parent = ParentOf(home), leaf = LeafOf(home);
    bool built = SameName(leaf, "bin") && (SameName(LeafOf(parent), "i686") || SameName(LeafOf(parent), "x86_64"));
    // From "C:\b\x86_64\bin\" a 32-bit request goes up two folders to
    // "C:\b\i686\bin\panelhost.exe"; from "C:\d\64-bit\" it goes up one, to
    // "C:\d\32-bit\panelhost.exe".
    std::string candidate = built ? ParentOf(parent) + (width == WIDTH_64 ? "x86_64" : "i686") + "\\bin\\panelhost.exe"
                                  : parent + WidthWords(width) + "\\panelhost.exe";
    if (FileThere(candidate)) return candidate;
    // Written on this path alone; a caller that gets a program back finds its string untouched.
    if (looked) *looked = candidate;
    return "";
}

}  // namespace panelhost
