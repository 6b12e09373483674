// The files a scenario names, found as the run finds them: its module, its
// sound configuration and what a reload watches. Holds no state.
#pragma once

#include <string>
#include <vector>

#include "../scenario.h"

namespace panelhost {

// The module file a scenario or the command line names: as given when it is
// absolute, else the first of the scenario's folder, this program's folder
// and the current folder that holds it.
std::string ResolveModulePath(const std::string& module, const Scenario& scenario);

// The sound configuration a scenario gives its module (its `ini`, or the
// file its parameter text names); empty when none.
std::string ScenarioIni(const Scenario& scenario, const std::string& modulePath);

// The configuration and every WAV file it names: what a reload watches.
std::vector<std::string> WatchedFiles(const Scenario& scenario, const std::string& modulePath);

}  // namespace panelhost
