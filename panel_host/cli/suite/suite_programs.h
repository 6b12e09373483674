// The processes a suite starts: a run as a child process whose output goes
// to a file (the programs they run in: ../program_files.h). State: none
// beyond the handles a caller holds.
#pragma once

#include <windows.h>

#include <string>

namespace panelhost {

struct ChildRun {
    HANDLE process = nullptr;
    double startMs = 0;
};
// Starts `commandLine` (the program first, quoted) with its output and
// errors to `outputFile`; false, and why in `error`, when it does not start.
bool StartChild(const std::string& program, const std::string& commandLine, const std::string& outputFile,
                ChildRun* child, std::string* error);
// Its exit code once it has ended; the handle is closed.
int FinishChild(ChildRun* child);

}  // namespace panelhost
