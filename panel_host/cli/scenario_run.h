// `panelhost run`: flies a scenario against a module in this process, checks
// its expectations, and leaves what happened in a folder (trace, boxes,
// SimConnect calls, the sound heard and the marks of the steps). With reload
// on it watches the configuration and its WAV files and replays the scenario
// whenever one of them changes.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "scenario.h"

namespace panelhost {

// The raw recording of what the process played, growing while it runs:
// 2 channels at 48000 Hz, 16-bit signed (parec) or 32-bit float (the ALSA
// file capture of tools/wine_run.sh). Recorded in real time, its timeline is
// the run's.
struct CaptureFile {
    std::string path;   // a Windows path, or a Unix one (taken as on drive Z:)
    bool floatSamples = false;
    bool Present() const { return !path.empty(); }
};

struct RunOptions {
    std::string module;                // overrides the scenario's `module`
    std::vector<std::string> watch;    // added to the scenario's
    std::string outFolder;             // empty: nothing written
    CaptureFile capture;
    int warmupMs = 300;                // the module's timer before the first frame
    bool quiet = false;                // no report, no progress
    bool reload = false;
    int maxReplays = 0;                // with reload: stop after this many (0: until interrupted)
    // Called before each frame runs, with the replay's number (from 1) and
    // the frame: lets a test change files at a known point of a run.
    std::function<void(int replay, int frame)> beforeFrame;
};

struct Replay {
    int frames = 0;            // frames it ran
    bool interrupted = false;  // a watched file changed before its end
    int64_t captureFrom = -1;  // capture frames at its start and end (-1: no capture)
    int64_t captureTo = -1;
    std::vector<std::string> failures;  // "FILE:LINE: what was expected and what was found"
};

struct RunResult {
    int exitCode = 0;          // 0 all expectations met; 1 unmet or the module failed
    std::string error;         // why the module could not run
    std::vector<Replay> replays;
};

RunResult RunScenario(const Scenario& scenario, const RunOptions& options);

// The module file a scenario or the command line names: as given when it is
// absolute, else the first of the scenario's folder, this program's folder
// and the current folder that holds it.
std::string ResolveModulePath(const std::string& module, const Scenario& scenario);

}  // namespace panelhost
