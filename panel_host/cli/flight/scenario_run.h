// `panelhost run`: flies a scenario against a module in this process, checks
// its expectations, and leaves what happened in a folder (trace, boxes,
// SimConnect calls, the sound and the marks of the steps). The module plays
// through the host's rendered DirectSound: its sound is rendered on the
// run's frame clock, and fed to a sound device where there is one. With
// reload on it watches the configuration and its WAV files and replays the
// scenario whenever one of them changes.
#pragma once

#include "../run_records.h"

namespace panelhost {

RunResult RunScenario(const Scenario& scenario, const RunOptions& options);

}  // namespace panelhost
