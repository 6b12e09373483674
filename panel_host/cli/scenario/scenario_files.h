// The files a scenario names, found as the run finds them: its sound
// configuration and what a reload watches (its module: ../module_file.h).
// Holds no state.
#pragma once

#include <string>
#include <vector>

#include "../scenario.h"

namespace panelhost {

// The sound configuration a scenario gives its module (its `ini`, or the
// file its parameter text names); empty when none.
std::string ScenarioIni(const Scenario& scenario, const std::string& modulePath);

// The configuration and every WAV file it names: what a reload watches.
std::vector<std::string> WatchedFiles(const Scenario& scenario, const std::string& modulePath);

}  // namespace panelhost
