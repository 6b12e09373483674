// The suite's records: what `panelhost test` is asked (SuiteOptions), each
// scenario it found (SuiteScenario) and what became of it (SuiteOutcome,
// read from the run.json its run left). Plain records; no state.
//
// The suite room from the bottom up, above the run it starts as a process
// (tools/check_layers.sh holds the same order): json_reader; these records;
// suite_finding (the scenarios under the folders); suite_programs (the
// panelhost of a module's width, the child processes); suite_outcome (a
// run's verdicts from its run.json); suite_junit, suite_index (what CI and a
// builder read); suite_out_folder (the out folder kept the suite's own, and
// its lock); suite_run (the whole suite: its lines and summary).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace panelhost {

enum {
    SUITE_MAX_JOBS = 64,      // the children one wait can watch (MAXIMUM_WAIT_OBJECTS)
    SUITE_MAX_SHARDS = 1000,
};

struct SuiteOptions {
    std::vector<std::string> folders;  // as given; empty: the current folder
    int jobs = 0;                      // 0: the machine's cores, at most SUITE_MAX_JOBS
    int shard = 1, shards = 1;         // --shard I/N: the I-th (from 1) of N parts; 1/1: the whole suite
    std::vector<std::string> picks;    // -k, each time given: scenarios whose name holds any of them
    bool strict = false;               // warnings fail, as in `run --strict`
    std::string junitFile;             // empty: none written
    std::string outFolder;             // empty: panelhost-test beside the first folder
    bool updateBaselines = false;
    double baselineToleranceDb = 3.0;
    bool requireCoverage = false;
    std::string host;                  // a simulator version for every run (as `run --host`); empty: each scenario's
    double timeoutSeconds = -1;        // each run's time limit; 0 none; below 0: the default for its length
};

// A scenario as the suite found it.
struct SuiteScenario {
    std::string path;       // the file, as found under its folder
    std::string folder;     // the folder given that holds it, as given
    std::string suiteName;  // the testsuite it belongs to: the folder as given, '/' separated
    std::string name;       // its path under that folder, '/' separated: what -k and the lines show
    std::string outFolder;  // where its run leaves its files
    std::string baseline;   // its baseline beside it (NAME.baseline), whether there or not
    std::string unreadable;  // a folder the suite could not read (its name ends with '/'): why
};

enum class SuiteVerdict { Met, Unmet, Unread };

struct SuiteFailure {
    std::string where;  // FILE:LINE
    std::string text;   // the step as written
    std::string found;
};

struct SuiteOutcome {
    SuiteVerdict verdict = SuiteVerdict::Unread;
    int exitCode = 0;                    // the run's own
    double seconds = 0;                  // wall time of its process
    double startMs = 0;                  // when it started (GetTickCount64); 0: no process ran
    size_t met = 0, unmet = 0;
    std::vector<SuiteFailure> failures;  // each unmet expectation, then each problem (no line)
    std::vector<std::string> metFound;   // each met one: "FILE:LINE: step: met: what was found"
    std::vector<std::string> warnings;   // "FILE:LINE: text"
    std::string why;                     // Unread: why it did not read or run
    std::string output;                  // what its process printed
    bool report = false;                 // it left report.html
    bool notRun = false;                 // Unread: the suite ended (interrupted) before its run finished
};

// A sound of an INI the suite's scenarios used, and what they did with it
// all together: a behaviour is covered when any scenario went through it.
struct SuiteSoundCoverage {
    std::string ini;      // the configuration, as the first run that used it named it
    std::string key;      // Sound03
    int index = 0;        // its place in the INI
    std::string file;     // its WAV file as written
    std::string control;  // its control variable
    bool playedOnce = false, looped = false, stopped = false, failed = false;
    uint32_t commands = 0;  // bit N: a scenario wrote command N (3 to 12) to its control variable
    bool volumeMoved = false, panMoved = false, rateMoved = false;
    std::vector<std::string> suites;  // the testsuites whose scenarios used it
    bool Played() const { return playedOnce || looped; }
};

// One line a sound: "INI: KEY (FILE)".
std::string CoverageName(const SuiteSoundCoverage& sound);

}  // namespace panelhost
