// A run for another simulator version, which the module reads from the
// version block of the program that loaded it: the run goes on in a copy of
// this program that carries that version. Owns no state; the copy lives
// while it runs.
#pragma once

#include <string>

namespace panelhost {

// Runs this process's command line, unchanged, in a copy of this program
// stamped with `version` (A.B.C.D), made in a folder of its own under the
// temporary folder with the stand-in SimConnect.dll beside it, as beside this
// program; waits for it, removes it, and returns its exit code. 2 (and why,
// on stderr) when the version does not parse or the copy cannot be made.
int RunAsHostOfVersion(const std::string& version);

// The folder the user started panelhost from, with a trailing separator: in
// a copy made by RunAsHostOfVersion, its original's.
std::string ProgramHome();

}  // namespace panelhost
