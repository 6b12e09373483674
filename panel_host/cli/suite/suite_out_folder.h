// The suite's out folder kept the suite's own: written only where it is not
// there yet, is empty, or holds the mark an earlier suite left in it, and by
// one suite at a time (a lock file naming its owner's process, taken over
// when that process is gone). State: the lock a suite holds while it runs.
#pragma once

#include <windows.h>

#include <string>

namespace panelhost {

// The file a suite leaves in its out folder: what makes it the suite's to write again.
extern const char OUT_FOLDER_MARK[];
// The file that holds the folder for the suite that writes it now.
extern const char OUT_FOLDER_LOCK[];

class OutFolderClaim {
public:
    OutFolderClaim() = default;
    OutFolderClaim(const OutFolderClaim&) = delete;
    OutFolderClaim& operator=(const OutFolderClaim&) = delete;
    ~OutFolderClaim() { Release(); }

    // Makes the folder the suite's: made (with the folders above it) where it
    // is not there, its lock taken and its mark written. False, and why in
    // `why`, when it is not the suite's to write (a file; a folder of other
    // files without the mark) or cannot be made, or another suite holds it now.
    bool Take(const std::string& folder, std::string* why);
    // The lock given up and removed, for the next suite; the mark stays.
    void Release();

private:
    HANDLE lock_ = INVALID_HANDLE_VALUE;
    std::string lockPath_;
};

}  // namespace panelhost
