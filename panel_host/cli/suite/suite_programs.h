// The processes a suite starts: a run as a child process whose output goes
// to a file, in a job of its own that ends it (and any child of its own)
// when the suite ends it or the suite itself ends, however (the programs
// they run in: ../program_files.h). State: none beyond the handles a caller holds.
#pragma once

#include <windows.h>

#include <string>

namespace panelhost {

struct ChildRun {
    HANDLE process = nullptr;
    HANDLE job = nullptr;  // null where the system gives none: the process alone is ended
    double startMs = 0;
};
// Starts `commandLine` (the program first, quoted) with its output and
// errors to `outputFile`, in a process group of its own (the console's
// Ctrl-C is the suite's); false, and why in `error`, when it does not start.
bool StartChild(const std::string& program, const std::string& commandLine, const std::string& outputFile,
                ChildRun* child, std::string* error);
// Ends it, and whatever it started, with exit `code`; it is finished as any other.
void EndChild(ChildRun* child, int code);
// Its exit code once it has ended; the handles are closed.
int FinishChild(ChildRun* child);

}  // namespace panelhost
