// What ends a run that cannot end by itself, in the process that flies it: a
// time limit kept by a thread of its own (a module spinning in its update
// holds the flying thread), a module's crash caught and said in panelhost's
// words, and Ctrl-C or a closed console. Each says why on the error stream
// and ends the process with exit 2; the suite reads those words into its
// ERROR line. State: the limit, armed once a process.
#pragma once

#include <string>

namespace panelhost {

// A run's default limit: a minute to load and write, and twice the scenario's
// own length, which a run on the host's clock never nears (a 24-hour
// scenario still runs; a real-time one takes its length).
constexpr double TIME_ALLOWANCE_SECONDS = 60;
constexpr double TIME_LENGTHS = 2;
constexpr double MAX_TIME_LIMIT_SECONDS = 1000000;  // --timeout's range, 0 being none
double DefaultTimeLimitSeconds(double scenarioSeconds);
// "12 s", "3.5 s": a limit as every message says it.
std::string LimitText(double seconds);

// How a guarded run says why it ended, after "panelhost: ".
extern const char* const RUN_TIMED_OUT_WORDS;  // "the run did not finish in"
extern const char* const MODULE_CRASHED_WORDS; // "the module crashed:"

// From now on: a crash anywhere in the process is said ("the module crashed:
// exception 0xC0000005 in spin.dll+0x1234") and ends it with exit 2, and so
// does Ctrl-C or a closed console ("interrupted"). (Under Wine a SIGTERM
// ends the process at once: nothing of it runs after.)
void GuardCrashes();
// The process is ended with exit 2 (and said so) once `seconds` (0: never)
// have passed from now.
void GuardTimeLimit(double seconds);

}  // namespace panelhost
