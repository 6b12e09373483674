// Where the built modules and the test's own files are.
#pragma once

#include <windows.h>

#include <string>

// A file beside the running test program (the build's bin folder).
inline std::string BinPath(const char* file) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    folder.resize(folder.find_last_of('\\') + 1);
    return folder + file;
}
