// What a suite leaves for CI and for the builder: JUnit XML (one testsuite
// a folder, one testcase a scenario, a failure an unmet expectation, the
// warnings in system-out, the sounds not covered as properties) and
// index.html (every scenario, green or red, linking its report.html, and the
// coverage of the sounds). State: none.
#pragma once

#include <string>
#include <vector>

#include "suite_records.h"

namespace panelhost {

struct SuiteEntry {
    SuiteScenario scenario;
    SuiteOutcome outcome;
};

struct SuiteSummary {
    std::vector<SuiteEntry> entries;           // in the suite's order
    std::vector<SuiteSoundCoverage> coverage;  // every sound of every INI the runs used
    std::vector<std::string> leftOut;
    double seconds = 0;                        // the suite's wall time
    bool requireCoverage = false;
    std::string shard;                         // "2/4" for a shard of the suite; empty: the whole suite
};

// False, and why in `error`, when the file cannot be written.
bool WriteJUnit(const std::string& path, const SuiteSummary& summary, std::string* error);
bool WriteSuiteIndex(const std::string& outFolder, const SuiteSummary& summary, std::string* error);

// UTF-8 text as XML and HTML take it: & < > " ' escaped, every control
// character but tab and the line breaks shown as "\xHH" (XML 1.0 has no place
// for them), a byte that is no UTF-8 as U+FFFD: a file every reader takes.
std::string MarkupEscaped(const std::string& text);

}  // namespace panelhost
