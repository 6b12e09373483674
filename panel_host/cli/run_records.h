// The run's records, at the bottom of the cli room with the scenario they
// are about: what a run is asked (RunOptions), what a flight recorded frame
// by frame (FlightTrace), each expectation as judged (ExpectationResult, its
// only verdict), what a flight left (Replay) and the run's outcome
// (RunResult). Plain records; no state.
//
// The cli room from the bottom up; tools/check_layers.sh lists the same order
// and holds every file to it (a file includes only from its own entry or one
// further down, and no two files include each other):
//   module_config   the configuration as the module's own loader takes it
//   scenario.h      what a scenario says: its settings and steps
//   run_records     these records
//   run_sound, file_stamps, scenario_files
//                   a span's loudness from the render's levels and the steps'
//                   track; what a reload watches; the files a scenario names
//   report/         the run's page, from these records and the host's, nothing above
//   scenario_parsing, then scenario_settings, scenario_steps,
//   scenario_expectations, scenario_parser
//                   reading a scenario: the shared context, a part a kind of line
//   run_streams, flight.h, run_files, then flight_judging, flight_steps, flight_frames
//                   one flight: what it writes as the sound is rendered, its
//                   state, what it leaves, and the judging, the step dispatch
//                   and the frame loop
//   scenario_run    a run: the module loaded, its flights and replays
//   check_report, wave_check, module_preload, config_check
//                   `panelhost check`, which nothing of a run includes
//   panelhost_main  the program
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "../render/render_levels.h"  // SoundLevels: the compact form of a flight's sound
#include "module_config.h"  // ConfigSounds: the INI's sounds that name a report's lanes
#include "scenario.h"

namespace panelhost {

struct RunOptions {
    std::string module;                // overrides the scenario's `module`
    std::vector<std::string> watch;    // added to the scenario's
    std::string outFolder;             // empty: nothing written
    bool noDevice = false;             // rendered only, not fed to a sound device
    unsigned renderRateHz = 0;         // the render's output rate; 0: the device's usual 48000 Hz
    int warmupMs = 300;                // the module's timer before the first frame
    bool quiet = false;                // no report, no progress
    bool reload = false;
    int maxReplays = 0;                // with reload: stop after this many (0: until interrupted)
    // A run keeps what its files, page and verdicts need, in memory that does
    // not grow with its length; with keepAll each replay keeps its render's
    // samples too, and the host every call, read and write (tests that compare them).
    bool keepAll = false;
    // Called before each frame runs, with the replay's number (from 1) and
    // the frame: lets a test change files at a known point of a run.
    std::function<void(int replay, int frame)> beforeFrame;
};

// What a flight recorded: a row after each frame's update where anything in
// it changed (a long flight keeps its changes, not its frames), a mark for
// each step applied.
struct FrameRow {
    int frame;
    double seconds;
    std::vector<double> values;  // in order of the variables' creation
    size_t boxes;                // boxes shown up to this frame
};
struct StepMark {
    const Step* step;  // in the scenario the run was given
    int frame;
};
struct FlightTrace {
    std::string modulePath;          // the module the flight ran
    std::vector<std::string> watch;    // the variables asked for, by the scenario and the command line
    std::vector<std::string> columns;  // the trace's variables: those asked for, else every one the run made
    std::vector<FrameRow> rows;        // the first frame's, then each whose values or boxes differ from the last kept
    std::vector<double> simSeconds;    // the simulation's time at each frame
    std::vector<StepMark> steps;
    int Frames() const { return static_cast<int>(simSeconds.size()); }
};

// One expectation as it was judged: the only verdict kept of it. Its failure
// text, the run's exit status, the terminal's lines and run.json are all made
// from this record, so a new kind of expectation fills one and nothing more.
struct ExpectationResult {
    std::string file;            // the scenario, as named
    int line = 0;
    std::string text;            // the step as written
    std::string kind;            // as run.json names it: value, box, nobox, sound, silence
    std::string channel = "both";  // left, right or both
    bool met = false;
    std::string found;           // what was found, when not met
    int frame = 0;               // the frame it stands at
    double atSeconds = 0;        // when it was judged (a span: its start)
    double fromSeconds = 0;      // what it covers: a span, or the moment it was judged (both atSeconds)
    double toSeconds = 0;
    bool moment = true;          // judged at one frame: its failure text says when
};
// "FILE:LINE: STEP: FOUND (at T s, frame N)"; a span's text leaves the moment
// out, since the step names its span.
std::string FailureText(const ExpectationResult& result);

struct Replay {
    int frames = 0;            // frames it ran
    bool interrupted = false;  // a watched file changed before its end
    std::vector<ExpectationResult> expectations;  // every one judged, in the order of the run
    std::vector<std::string> problems;  // what kept the flight from its steps: "MODULE: why it did not start"
    // The flight's render, for a module that made a sound device: its levels
    // window by window from its 0 s (what its sound is judged and drawn
    // from), its length, and its samples only where the run's options keep
    // them; the samples themselves went to sound.wav as they were rendered.
    SoundLevels levels;
    std::vector<int16_t> sound;
    int soundChannels = 2;
    int soundRateHz = 0;
    double soundSeconds = 0;
    std::vector<std::string> unwritten;  // "cannot write PATH: why", for each file the flight could not leave
};
size_t MetCount(const Replay& replay);
size_t UnmetCount(const Replay& replay);
// Every expectation met and nothing in the way.
bool Passed(const Replay& replay);
// The failure text of each unmet expectation in the order of the run, then the problems.
std::vector<std::string> FailureTexts(const Replay& replay);

struct RunResult {
    int exitCode = 0;          // 0 all expectations met; 1 unmet or the module failed;
                               // 2 files not written, or the module refused: none named,
                               // not there, of the other width (error says which
                               // program), not loadable
    std::string error;         // why the module could not run
    bool heard = false;        // the render was fed to a sound device
    std::vector<Replay> replays;
};

}  // namespace panelhost
