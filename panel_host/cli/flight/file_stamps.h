// What a reload watches: each file's time of last writing and size, taken
// once, and the first of them that has changed since. Holds no state.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace panelhost {

struct FileStamp {
    std::string path;
    FILETIME written = {};
    DWORD size = 0;
    bool present = false;
};

std::vector<FileStamp> Stamp(const std::vector<std::string>& files);
// The first file whose stamp changed, or empty.
std::string Changed(const std::vector<FileStamp>& before);

}  // namespace panelhost
