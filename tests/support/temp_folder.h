// A folder of the test's own under the temporary folder, removed with what
// was written into it when the test ends.
#pragma once

#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "written_inis.h"

class TempFolder {
public:
    TempFolder() {
        static int serial = 0;
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        char name[MAX_PATH];
        // Wine reuses process ids, and a file a module still held open cannot
        // be removed: the time keeps an earlier process's folder out of the way.
        snprintf(name, sizeof(name), "%skx4_test_%lu_%llu_%d", temp, GetCurrentProcessId(),
                 static_cast<unsigned long long>(GetTickCount64()), ++serial);
        root_ = name;
        MakeFolder(root_);
    }
    ~TempFolder() {
        for (auto it = files_.rbegin(); it != files_.rend(); ++it) DeleteFileA(it->c_str());
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveDirectoryA(it->c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Root() const { return root_; }  // without a trailing separator
    std::string Path(const std::string& relative) const { return root_ + "\\" + relative; }
    std::wstring WidePath(const std::string& relative) const {
        std::string path = Path(relative);
        return std::wstring(path.begin(), path.end());
    }

    // Writes the file, making the folders on its way; returns its path.
    std::string Write(const std::string& relative, const std::string& bytes) {
        for (size_t at = relative.find('\\'); at != std::string::npos; at = relative.find('\\', at + 1)) {
            MakeFolder(Path(relative.substr(0, at)));
        }
        std::string path = Path(relative);
        NoteIfIni(path, bytes);
        FILE* file = fopen(path.c_str(), "wb");
        if (file != nullptr) {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
        files_.push_back(path);
        return path;
    }

private:
    void MakeFolder(const std::string& path) {
        if (CreateDirectoryA(path.c_str(), nullptr)) folders_.push_back(path);
    }
    std::string root_;
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
};
