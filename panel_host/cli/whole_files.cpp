// Files whole, and folders, for the cli, through the wide calls. Holds no state.
#include "whole_files.h"

#include <windows.h>

#include <string.h>  // strlen

#include "text_encoding.h"  // Widen, Narrow

namespace panelhost {

bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string FullPath(const std::string& path) {
    std::wstring wide = Widen(path);
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    // Its long form, where it is there: a short (8.3) name names the same file another way.
    DWORD longLength = GetLongPathNameW(full.c_str(), nullptr, 0);
    std::wstring longPath(longLength, L'\0');
    if (longLength > 0 && GetLongPathNameW(full.c_str(), &longPath[0], longLength) == longLength - 1) {
        longPath.resize(longLength - 1);
        return Narrow(longPath);
    }
    return Narrow(full);
}

FILE* OpenFile(const std::string& path, const char* mode) {
    std::wstring wideMode(mode, mode + strlen(mode));
    return _wfopen(Widen(path).c_str(), wideMode.c_str());
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Widen(path).c_str()) != 0; }

bool ReadWholeFile(const std::string& path, std::string* text) {
    FILE* file = OpenFile(path, "rb");
    if (file == nullptr) return false;
    char chunk[65536];
    size_t read = 0;
    while ((read = fread(chunk, 1, sizeof(chunk), file)) > 0) text->append(chunk, read);
    bool failed = ferror(file) != 0;
    return fclose(file) == 0 && !failed;
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error) {
    FILE* file = OpenFile(path, "wb");
    bool written = file != nullptr && fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && fclose(file) != 0) written = false;
    if (!written && error) *error = "cannot write " + path;
    return written;
}

bool FileThere(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string SystemText(unsigned long code) {
    wchar_t text[512] = L"";
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof(text) / sizeof(text[0]), nullptr);
    std::string said = Narrow(std::wstring(text, length));
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
    return said.empty() ? "error " + std::to_string(code) : said;
}

bool MakeFolders(const std::string& folder, std::string* why) {
    std::string ignored;
    std::string* said = why != nullptr ? why : &ignored;
    if (folder.empty()) return (*said = "no folder named", false);
    DWORD attributes = GetFileAttributesW(Widen(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
        *said = "a file stands where the folder " + folder + " should be";
        return false;
    }
    size_t slash = folder.find_last_of("\\/");
    bool hasParent = slash != std::string::npos && slash > 0 && folder[slash - 1] != ':' &&
                     folder.find_first_not_of("\\/") < slash;
    if (hasParent && !MakeFolders(folder.substr(0, slash), said)) return false;
    DWORD code = CreateDirectoryW(Widen(folder).c_str(), nullptr) ? ERROR_SUCCESS : GetLastError();
    if (code != ERROR_SUCCESS && code != ERROR_ALREADY_EXISTS) {
        *said = "cannot make the folder " + folder + ": " + SystemText(code);
        return false;
    }
    return true;
}

char SeparatorOf(const std::string& path) {
    size_t last = path.find_last_of("\\/");
    if (last != std::string::npos) return path[last];
    static const char own = UnderWine() ? '/' : '\\';
    return own;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    char separator = SeparatorOf(folder);
    std::string joined = folder;
    if (joined.back() != '\\' && joined.back() != '/') joined += separator;
    for (char c : name) joined += c == '\\' || c == '/' ? separator : c;
    return joined;
}

}  // namespace panelhost
