// Coverage of the sounds over a suite: each run's run.json says, per sound
// of the INI it used, what the flight did with it; the suite keeps, per INI
// and sound, whether any scenario did each. State: none beyond the list.
#pragma once

#include <string>
#include <vector>

#include "json_reader.h"
#include "suite_records.h"

namespace panelhost {

// Adds what one run did with its INI's sounds; a run without sounds adds nothing.
void AddCoverage(const JsonValue& run, const std::string& suiteName, std::vector<SuiteSoundCoverage>* coverage);
// In the order of the INIs' paths (any letter case) and their sounds' places:
// the same whichever run finished first.
void SortCoverage(std::vector<SuiteSoundCoverage>* coverage);

}  // namespace panelhost
