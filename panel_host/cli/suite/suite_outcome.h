// What became of a scenario's run: its verdicts, warnings and problems as
// its run.json holds them, or why it did not read or run, from its exit
// status and what it printed. State: none.
#pragma once

#include <string>

#include "json_reader.h"
#include "suite_records.h"

namespace panelhost {

// The outcome of the run of `scenario` that ended with `exitCode`; its
// run.json, when it left one, is kept in `runJson` for what else is read of it.
SuiteOutcome ReadOutcome(const SuiteScenario& scenario, int exitCode, bool strict, JsonValue* runJson);

// Every expectation met and nothing in the way, and failed by its warnings alone (--strict).
bool FailedByWarnings(const SuiteOutcome& outcome);
// The verdict's word on the suite's line ("met", "UNMET", "FAIL" for a run
// failed by its warnings alone, "ERROR") and its counts ("3 of 4 met, 1 warning").
const char* VerdictWord(const SuiteOutcome& outcome);
std::string CountsText(const SuiteOutcome& outcome);
// "N failed by warnings (--strict), " for a summary's counts; empty for none.
std::string FailedByWarningsCount(size_t scenarios);

}  // namespace panelhost
