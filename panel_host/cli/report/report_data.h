// What a flight leaves for its report page: run.json, one JSON object with
// the scenario, the warnings, the expectations as judged, the steps, boxes,
// watched variables, a lane per sound of the INI (its timeline: states,
// volume, pan and rate over time), the SimConnect calls and the sound
// files. Its every field is described in run.schema.json beside this file,
// the contract the page and its tests read it by. `panelhost report DIR` makes the page again from it.
#pragma once

#include <string>

#include "../run_records.h"

namespace panelhost {

// The JSON text of a flight just flown: read while the host still holds its
// records (variables, boxes, SimConnect calls); a lane for each of the
// replay's sounds.
std::string ReportJson(const Scenario& scenario, const Replay& replay, const FlightTrace& trace,
                       const std::string& soundPicture);

}  // namespace panelhost
