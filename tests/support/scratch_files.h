// Scratch folders and files that a test writes for the module to find: INI
// files, copies of a module, folders with awkward names. Paths are Windows
// paths with backslashes.
#pragma once

#include <windows.h>

#include <string>

#include "written_inis.h"

// Builds and clears folder trees with Win32 calls: a write first makes the folders above its file,
// and a removal empties a folder before deleting it.
inline std::string ParentFolder(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

inline bool IsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A missing path yields INVALID_FILE_ATTRIBUTES, which has every bit set and would otherwise
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

inline bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Creates every missing folder of an absolute path.
inline bool MakeFolders(const std::string& path) {
    // Starts past a drive root such as "C:\"; for "C:\a\b" the loop creates "C:\a" and the call
    // after it "C:\a\b".
    for (size_t i = 3; i < path.size(); ++i) {
        if (path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    }
    CreateDirectoryA(path.c_str(), nullptr);
    // Creating a folder that exists fails, so those results are ignored and the final state
    // decides.
    return IsFolder(path);
}

inline bool WriteTextFile(const std::string& path, const std::string& text) {
    NoteIfIni(path, text);
    if (!MakeFolders(ParentFolder(path))) return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    // A short write counts as failure too.
    return ok && written == text.size();
}

inline void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            // Following "." would recurse without end, and ".." would delete the parent's
            // contents.
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        // An open search handle can keep the folder from being removed.
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}
