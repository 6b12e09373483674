// Stamping the files a reload watches and finding the one that changed.
#include "file_stamps.h"

#include "../text_encoding.h"  // Widen

namespace panelhost {

// Stamps are read from the file system's attributes without reading contents, and a later check
// reads them again against the kept ones, which it leaves as they were.
std::vector<FileStamp> Stamp(const std::vector<std::string>& files) {
    std::vector<FileStamp> stamps;
    for (const std::string& path : files) {
        FileStamp stamp;
        stamp.path = path;
        WIN32_FILE_ATTRIBUTE_DATA data;
        stamp.present = GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data) != 0;
        // A missing file keeps zero time and size, so one absent both times compares equal.
        if (stamp.present) {
            stamp.written = data.ftLastWriteTime;
            stamp.size = data.nFileSizeLow;
        }
        stamps.push_back(stamp);
    }
    return stamps;
}

std::string Changed(const std::vector<FileStamp>& before) {
    for (const FileStamp& now : before) {
        FileStamp again = Stamp({now.path})[0];
        // Appearing or vanishing counts as a change, and so does an older write time.
        if (again.present != now.present || again.size != now.size ||
            CompareFileTime(&again.written, &now.written) != 0) {
            return now.path;
        }
    }
    return "";
}

}  // namespace panelhost
