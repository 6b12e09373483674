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

std::string SystemErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = length > 0 && text != nullptr ? Narrow(std::wstring(text, length)) : "";
    if (text != nullptr) LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ')) words.pop_back();
    return (words.empty() ? "" : words + " ") + "(error " + std::to_string(code) + ")";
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

bool MakeFolders(const std::string& folder) {
    if (folder.empty() || FileThere(folder)) return !folder.empty();
    size_t slash = folder.find_last_of("\\/");
    if (slash != std::string::npos && slash > 0 && folder[slash - 1] != ':') MakeFolders(folder.substr(0, slash));
    CreateDirectoryW(Widen(folder).c_str(), nullptr);
    return FileThere(folder);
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
