// The module file a run names, refused before anything of it runs when it is
// not there or cannot run in this program, with the places looked and, for a
// module of the other width, which program to use. Owns no state.
#pragma once

#include <string>

namespace panelhost {

// Empty when `resolved` (the file `named` was resolved to, beside the
// scenario in `scenarioFolder` or beside this program) is there and is a
// module of this program's width; else the refusal's text.
std::string ModuleRefusal(const std::string& named, const std::string& resolved, const std::string& scenarioFolder);

}  // namespace panelhost
