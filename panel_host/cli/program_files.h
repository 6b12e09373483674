// Where panelhost's programs are: this program's own file and the folder it
// was started from (a stamped copy's original's), the panelhost of either
// width as dist and the build lay them out, and a module's width from its PE
// header. One rule for run, test and check. State: none.
#pragma once

#include <string>

namespace panelhost {

// Tells a copy of this program (cli/host_relaunch.h) where its original lives.
extern const char* const PROGRAM_HOME_VARIABLE;

// This process's program file; empty when its path does not fit.
std::string OwnProgramPath();
// The folder of a path with its trailing separator ("C:\a\b.exe": "C:\a\");
// empty for a bare name.
std::string FolderOf(const std::string& path);
// The folder the user started panelhost from, with its trailing separator:
// in a copy, its original's.
std::string ProgramHome();

enum { WIDTH_UNKNOWN = 0, WIDTH_32 = 32, WIDTH_64 = 64 };

// 32 or 64 for a Windows DLL or program, WIDTH_UNKNOWN for anything else.
int ModuleWidth(const std::string& path);
int OwnWidth();
const char* WidthWords(int width);  // "32-bit", "64-bit"

// The panelhost of that width: this one (a width unknown too), or the other
// beside it: dist's panelhost\32-bit and panelhost\64-bit, the build's
// i686\bin and x86_64\bin. Always the original program, never a stamped
// copy. Empty when it is not there; `looked` then says where it was looked for.
std::string ProgramOfWidth(int width, std::string* looked);

}  // namespace panelhost
