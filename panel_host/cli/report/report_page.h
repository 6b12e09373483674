// report.html of a run's folder: the page with the folder's run.json inside
// it. A run writes it at its end; `panelhost report DIR` writes it again.
#pragma once

#include <string>

namespace panelhost {

// False, and in `error` why, when the folder has no run.json or the page
// cannot be written.
bool WriteReportPage(const std::string& folder, std::string* error);

}  // namespace panelhost
