// Claiming a suite's out folder: whether it is the suite's to write, its
// lock, its mark. Holds no state beyond the claim's handle.
#include "suite_out_folder.h"

#include <stdio.h>  // snprintf, sscanf

#include <algorithm>  // std::sort
#include <vector>

#include "../text_encoding.h"  // Widen, Narrow
#include "../whole_files.h"    // FileThere, MakeFolders, ReadWholeFile, WriteWholeFile, SystemText, JoinPath

namespace panelhost {

const char OUT_FOLDER_MARK[] = ".panelhost-test";
const char OUT_FOLDER_LOCK[] = ".panelhost-test.lock";

namespace {

enum { NAMES_SHOWN = 3 };  // of a refused folder's own files

const char MARK_TEXT[] =
    "This folder is the out folder of panelhost test: each scenario's run, index.html. A later suite\r\n"
    "given it writes here again; one given a folder of other files without this one refuses it.\r\n";

// The folder's entries, the lock and the mark aside, by name: the first `most` of them,
// and how many in all.
std::vector<std::string> Entries(const std::string& folder, size_t most, size_t* count) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Widen(JoinPath(folder, "*")).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = Narrow(found.cFileName);
            // The mark too: a suite starting at the same moment may write it between the look for it and this.
            if (name == "." || name == ".." || name == OUT_FOLDER_LOCK || name == OUT_FOLDER_MARK) continue;
            names.push_back(name + ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "\\" : ""));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    *count = names.size();
    if (names.size() > most) names.resize(most);
    return names;
}

// An index a suite of before the mark wrote: its own heading.
bool EarlierSuiteIndex(const std::string& folder) {
    std::string index;
    return ReadWholeFile(JoinPath(folder, "index.html"), &index) && index.find("<h1>panelhost test</h1>") != std::string::npos;
}

// Why the folder is not the suite's to write; empty when it is.
std::string NotTheSuites(const std::string& folder) {
    DWORD attributes = GetFileAttributesW(Widen(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return "";
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is a file";
    if (FileThere(JoinPath(folder, OUT_FOLDER_MARK)) || EarlierSuiteIndex(folder)) return "";
    size_t count = 0;
    std::vector<std::string> names = Entries(folder, NAMES_SHOWN, &count);
    if (count == 0) return "";
    std::string shown;
    for (const std::string& name : names) shown += (shown.empty() ? "" : ", ") + name;
    if (count > names.size()) shown += " and " + std::to_string(count - names.size()) + " more";
    return std::string("it holds files that are not a suite's (") + shown + ") and no " + OUT_FOLDER_MARK +
           ", the mark a suite leaves in its out folder; a suite writes only into a new or empty folder or its own";
}

// [SECTION] The lock

struct Owner {
    unsigned long processId = 0;
    unsigned long long startedAt = 0;  // the process's creation time (FILETIME); 0: not said
};

unsigned long long CreationTime(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::string OwnerText(const Owner& owner) {
    char text[128];
    snprintf(text, sizeof(text), "panelhost test, process %lu, started %llu\r\n", owner.processId, owner.startedAt);
    return text;
}

bool ReadOwner(const std::string& path, Owner* owner) {
    std::string text;
    if (!ReadWholeFile(path, &text)) return false;
    return sscanf(text.c_str(), "panelhost test, process %lu, started %llu", &owner->processId, &owner->startedAt) == 2;
}

// Whether the lock's owner still runs: its process is there, and is the one
// that wrote the lock (a process id is used again once its process is gone).
bool OwnerRuns(const Owner& owner) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, owner.processId);
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // there, though not ours to look at
    bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    if (runs && owner.startedAt != 0) runs = CreationTime(process) == owner.startedAt;
    CloseHandle(process);
    return runs;
}

std::string HeldBy(const Owner& owner) {
    return "another suite (process " + std::to_string(owner.processId) +
           ") is writing into it now; wait for it to end, or give this one another --out";
}

}  // namespace

bool OutFolderClaim::Take(const std::string& folder, std::string* why) {
    Release();
    *why = NotTheSuites(folder);
    if (!why->empty()) return false;
    if (!MakeFolders(folder, why)) return false;
    std::string path = JoinPath(folder, OUT_FOLDER_LOCK);
    // Twice at most: a lock whose owner is gone is removed, and taken anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Held open without leave to delete it: a second suite's take-over of
        // a lock it took for gone fails while this one holds it.
        HANDLE lock = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (lock != INVALID_HANDLE_VALUE) {
            Owner self;
            self.processId = GetCurrentProcessId();
            self.startedAt = CreationTime(GetCurrentProcess());
            std::string text = OwnerText(self);
            DWORD wrote = 0;
            WriteFile(lock, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
            FlushFileBuffers(lock);
            lock_ = lock;
            lockPath_ = path;
            if (WriteWholeFile(JoinPath(folder, OUT_FOLDER_MARK), MARK_TEXT, why)) return true;
            Release();
            return false;
        }
        DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            *why = "cannot make its lock " + path + ": " + SystemText(code);
            return false;
        }
        Owner owner;
        if (ReadOwner(path, &owner) && OwnerRuns(owner)) {
            *why = HeldBy(owner);
            return false;
        }
        if (!RemoveFile(path)) {
            code = GetLastError();
            *why = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED
                       ? "another suite holds its lock " + path + " now; wait for it to end, or give this one another --out"
                       : "cannot take over its lock " + path + ", whose suite is gone: " + SystemText(code);
            return false;
        }
    }
    *why = "another suite took its lock " + path + " at the same moment; give this one another --out";
    return false;
}

void OutFolderClaim::Release() {
    if (lock_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(lock_);
    RemoveFile(lockPath_);
    lock_ = INVALID_HANDLE_VALUE;
    lockPath_.clear();
}

}  // namespace panelhost
