// What a flight leaves for its report page: run.json, one JSON object with
// the scenario, the expectations as judged, the steps, boxes, watched
// variables, a lane per sound of the INI (its states, volume, pan and rate
// over time, from the module's DirectSound calls and the render), the
// SimConnect calls and the sound files. `panelhost report DIR` makes the
// page again from it.
#pragma once

#include <string>

#include "../run_record.h"
#include "../scenario.h"
#include "../scenario_run.h"

namespace panelhost {

// The JSON text of a flight just flown: read while the host still holds its
// records (variables, boxes, DirectSound and SimConnect calls).
std::string ReportJson(const Scenario& scenario, const Replay& replay, const RunRecord& record,
                       const std::string& soundPicture);

}  // namespace panelhost
