// Edits of the files a running module watches, made by a test between frames.
// Wine keeps file times at a coarse step, so two quick writes of one size
// could look alike: every edit sets a write time of its own explicitly.
#pragma once

#include <windows.h>

#include <string>

// A time of last writing no earlier edit of this program had: a minute
// after the one before, from a fixed day in the past.
inline FILETIME NextEditTime() {
    static ULONGLONG minutes = 0;
    SYSTEMTIME day = {2020, 1, 3, 1, 12, 0, 0, 0};
    FILETIME time = {};
    SystemTimeToFileTime(&day, &time);
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    value.QuadPart += ++minutes * 60ULL * 10000000ULL;  // 100 ns steps
    time.dwLowDateTime = value.LowPart;
    time.dwHighDateTime = value.HighPart;
    return time;
}

// Writes the whole file anew, as an editor saves it, while the module may
// hold it open for reading; false when it cannot.
inline bool EditFile(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    FILETIME time = NextEditTime();
    ok = ok && SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return ok && written == bytes.size();
}
