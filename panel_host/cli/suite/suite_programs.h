// The programs a suite runs its scenarios in and the processes it starts:
// a module's width from its file, the panelhost of each width (this one, or
// the other found beside it as dist and the build lay them out), and a run
// as a child process whose output goes to a file. State: none beyond the
// handles a caller holds.
#pragma once

#include <windows.h>

#include <string>

namespace panelhost {

enum { WIDTH_UNKNOWN = 0, WIDTH_32 = 32, WIDTH_64 = 64 };

// 32 or 64 for a Windows DLL or program, WIDTH_UNKNOWN for anything else.
int ModuleWidth(const std::string& path);
int OwnWidth();

// This program, or the other width's beside it: dist's panelhost\32-bit and
// panelhost\64-bit, the build's i686\bin and x86_64\bin. Empty when that
// program is not there; `looked` then says where it was looked for.
std::string ProgramOfWidth(int width, std::string* looked);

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
