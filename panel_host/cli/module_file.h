// The module file a run names: the places it is looked for, the file found
// there, and its refusal before anything of it runs when it is not there or
// cannot run in this program (with the places looked and, for a module of
// the other width, which program to use). Owns no state.
#pragma once

#include <string>
#include <vector>

namespace panelhost {

// The places a module named without a folder is looked for, in order: the
// scenario's folder (with its trailing separator; empty: none), this
// program's, the current folder, then beside the other width's panelhost
// (a 64-bit module such as Tarnwing.dll lies beside the 64-bit program).
// An absolute name is its own place.
std::vector<std::string> ModulePlaces(const std::string& named, const std::string& scenarioFolder);

// The first of those places that holds the file; `named` itself when none does.
std::string ResolveModulePath(const std::string& named, const std::string& scenarioFolder);

// Empty when `resolved` (the file `named` was resolved to) is there, is a
// module of this program's width and has a path the module can take; else
// the refusal's text.
std::string ModuleRefusal(const std::string& named, const std::string& resolved, const std::string& scenarioFolder);

// Empty when the module can take the path, as the simulator hands it its
// own: in the ANSI code page, or by its short (8.3) name; else the refusal,
// naming the path.
std::string PathRefusal(const std::string& path);

}  // namespace panelhost
