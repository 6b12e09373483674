// Files whole, and folders, for the cli. Holds no state.
#include "whole_files.h"

#include <windows.h>

#include <stdio.h>

namespace panelhost {

bool ReadWholeFile(const std::string& path, std::string* text) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char chunk[65536];
    size_t read = 0;
    while ((read = fread(chunk, 1, sizeof(chunk), file)) > 0) text->append(chunk, read);
    return fclose(file) == 0;
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error) {
    FILE* file = fopen(path.c_str(), "wb");
    bool written = file != nullptr && fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && fclose(file) != 0) written = false;
    if (!written && error) *error = "cannot write " + path;
    return written;
}

bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string SystemText(unsigned long code) {
    char text[512] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof(text), nullptr);
    std::string said(text, length);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
    return said.empty() ? "error " + std::to_string(code) : said;
}

bool MakeFolders(const std::string& folder, std::string* why) {
    std::string ignored;
    std::string* said = why != nullptr ? why : &ignored;
    if (folder.empty()) return (*said = "no folder named", false);
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
        *said = "a file stands where the folder " + folder + " should be";
        return false;
    }
    size_t slash = folder.find_last_of("\\/");
    bool hasParent = slash != std::string::npos && slash > 0 && folder[slash - 1] != ':' &&
                     folder.find_first_not_of("\\/") < slash;
    if (hasParent && !MakeFolders(folder.substr(0, slash), said)) return false;
    DWORD code = CreateDirectoryA(folder.c_str(), nullptr) ? ERROR_SUCCESS : GetLastError();
    if (code != ERROR_SUCCESS && code != ERROR_ALREADY_EXISTS) {
        *said = "cannot make the folder " + folder + ": " + SystemText(code);
        return false;
    }
    return true;
}

}  // namespace panelhost
