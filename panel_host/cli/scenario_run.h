// `panelhost run`: flies a scenario against a module in this process, checks
// its expectations, and leaves what happened in a folder (trace, boxes,
// SimConnect calls, the sound and the marks of the steps). The module plays
// through the host's rendered DirectSound: its sound is rendered on the
// run's frame clock, and fed to a sound device where there is one. With
// reload on it watches the configuration and its WAV files and replays the
// scenario whenever one of them changes.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "scenario.h"

namespace panelhost {

struct RunOptions {
    std::string module;                // overrides the scenario's `module`
    std::vector<std::string> watch;    // added to the scenario's
    std::string outFolder;             // empty: nothing written
    bool noDevice = false;             // rendered only, not fed to a sound device
    int warmupMs = 300;                // the module's timer before the first frame
    bool quiet = false;                // no report, no progress
    bool reload = false;
    int maxReplays = 0;                // with reload: stop after this many (0: until interrupted)
    // Called before each frame runs, with the replay's number (from 1) and
    // the frame: lets a test change files at a known point of a run.
    std::function<void(int replay, int frame)> beforeFrame;
};

// One expectation as it was judged: where it stands, and what was found when not met.
struct ExpectationResult {
    const Step* step;      // in the scenario the run was given
    bool met = false;
    std::string found;     // when not met
    double atSeconds = 0;  // when it was judged (a sound span: its start)
};

struct Replay {
    int frames = 0;            // frames it ran
    bool interrupted = false;  // a watched file changed before its end
    std::vector<std::string> failures;  // "FILE:LINE: what was expected and what was found"
    std::vector<ExpectationResult> expectations;  // every one judged, in the order of the run
    // The flight's render: interleaved 16-bit samples from its 0 s (kept for
    // the last flight only when reload runs without end).
    std::vector<int16_t> sound;
    int soundChannels = 2;
    int soundRateHz = 0;
};

struct RunResult {
    int exitCode = 0;          // 0 all expectations met; 1 unmet or the module failed;
                               // 2 the module refused: none named, not there, of the
                               // other width (error says which program), not loadable
    std::string error;         // why the module could not run
    bool heard = false;        // the render was fed to a sound device
    std::vector<Replay> replays;
};

RunResult RunScenario(const Scenario& scenario, const RunOptions& options);

// The sound configuration a scenario gives its module (its `ini`, or the
// file its parameter text names); empty when none.
std::string ScenarioIni(const Scenario& scenario, const std::string& modulePath);

// The module file a scenario or the command line names: as given when it is
// absolute, else the first of the scenario's folder, this program's folder
// and the current folder that holds it.
std::string ResolveModulePath(const std::string& module, const Scenario& scenario);

}  // namespace panelhost
