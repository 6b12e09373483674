// Files whole, and folders, for the cli. Holds no state.
#include "whole_files.h"

#include <windows.h>

#include <stdio.h>

namespace panelhost {

// Reads and writes files in binary, so line ends pass unchanged, and makes folders from the top
// down, judging success by what is there afterwards.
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
    // Buffered bytes may reach the disk only at the close, so its failure counts too.
    if (file != nullptr && fclose(file) != 0) written = false;
    if (!written && error) *error = "cannot write " + path;
    return written;
}

bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool MakeFolders(const std::string& folder) {
    if (folder.empty() || FileThere(folder)) return !folder.empty();
    size_t slash = folder.find_last_of("\\/");
    // For a\b\c this makes a, then a\b. It stops below a drive's root, as in C:\x.
    if (slash != std::string::npos && slash > 0 && folder[slash - 1] != ':') MakeFolders(folder.substr(0, slash));
    CreateDirectoryA(folder.c_str(), nullptr);
    // Decides alone, so a folder another process made meanwhile also counts.
    return FileThere(folder);
}

}  // namespace panelhost
