// `panelhost test [FOLDER...]`: an aircraft's whole suite of scenarios in one
// command. Each scenario is flown as `panelhost run` in a process of its
// own, in the panelhost of its module's width, several at once; a line a
// scenario, a summary, JUnit XML and index.html; exit 0 when every scenario
// is met, 1 when one is not, 2 when one does not read or run.
#pragma once

#include "suite_records.h"

namespace panelhost {

// The options as the command line gives them (cli/command_line.h).
int RunSuite(const SuiteOptions& options);

}  // namespace panelhost
