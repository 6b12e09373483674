// `panelhost run`: flies a scenario against a module in this process, checks
// its expectations, and leaves what happened in a folder (trace, boxes,
// SimConnect calls, the sound and the marks of the steps). The module plays
// through the host's rendered DirectSound: its sound is rendered on the
// run's frame clock, and fed to a sound device where there is one. With
// reload on it watches the configuration and its WAV files and replays the
// scenario whenever one of them changes.
#pragma once

#include <string>

#include "../../gauge_host/panel_host.h"  // GaugeModule
#include "../run_records.h"

namespace panelhost {

// The module loaded as a run loads it (the timer on the scenario's clock),
// its gauge chosen, its SimConnect panelhost's stand-in or none as the
// scenario says, and its DirectSound the host's, rendered; false and in
// `error` why not.
bool PrepareModule(GaugeModule* module, const Scenario& scenario, const std::string& modulePath, std::string* error);

RunResult RunScenario(const Scenario& scenario, const RunOptions& options);

}  // namespace panelhost
