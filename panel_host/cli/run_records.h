// The run's records, at the bottom of the cli room with the scenario they
// are about: what a run is asked (RunOptions), what a flight recorded frame
// by frame (FlightTrace), each expectation as judged (ExpectationResult, its
// only verdict), each warning (RunWarning), each sound of the INI over the
// flight (SoundTimeline), what a flight left (Replay) and the run's outcome
// (RunResult). Plain records; no state.
//
// They sit at the root of the cli room with the scenario they are about, below
// its rooms by role (scenario/, sound/, report/, flight/, check/, suite/;
// docs/architecture.md says what each holds, tools/check_layers.sh their order).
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
    bool quiet = false;                // no report, no progress, no warnings on the terminal
    bool strict = false;               // a warning fails the run as an unmet expectation does
    bool reload = false;
    int maxReplays = 0;                // with reload: stop after this many (0: until interrupted)
    std::string baselineFile;          // a sound baseline to compare the render with; empty: none
    double baselineToleranceDb = 3.0;  // a window's level may differ from it by this much
    std::string writeBaselineFile;     // the render's fingerprint written there (instead of compared)
    std::string recordFile;            // --record: the module records the flight there ("RecordFlight")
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
    std::string kind;            // as run.json names it: value, box, nobox, sound, silence, playing,
                                 // looping, stopped, level, rate
    std::string channel = "both";  // left, right or both
    std::string sound;           // the INI's key of the sound it is about; empty: none
    bool met = false;
    std::string found;           // what was found, met or not: a met one's margin, an unmet one's miss
    int frame = 0;               // the frame it stands at
    double writtenSeconds = 0;   // the time it stands at as written; frame is the first at or after it
    double atSeconds = 0;        // when it was judged (a span: its start)
    double fromSeconds = 0;      // what it covers: a span, or the moment it was judged (both atSeconds)
    double toSeconds = 0;
    bool moment = true;          // judged at one frame: its failure text says when
    double failedAtSeconds = -1; // an unmet span: where in it it first failed (-1: nowhere to point at)
};
// Seconds as a scenario writes them: to the tenth of a millisecond, without
// trailing zeros ("1", "2.5", "0.26").
std::string SecondsText(double seconds);
// "FILE:LINE: STEP: FOUND (at T s, frame N)", with the written time when the
// frame's is later; a span's text leaves the moment out, since the step
// names its span and FOUND says where in it it failed.
std::string FailureText(const ExpectationResult& result);

// Something in the scenario that reached nobody or names what is not there:
// the run goes on, and its exit status stays (unless --strict). Said once a
// kind and subject; later lines of the same are counted on the first.
struct RunWarning {
    std::string kind;     // as run.json names it: simconnect, variable, key, file
    std::string subject;  // what it is about (a variable, a key, a file); empty: the kind alone
    std::string file;     // the scenario, as named
    int line = 0;
    std::string text;
    bool moment = false;  // it happened at a frame (a step), not before the run (a setting)
    int frame = 0;
    double atSeconds = 0;
    std::vector<int> alsoLines;  // further lines of the same kind and subject
};
// "FILE:LINE: warning: TEXT (also lines A, B)".
std::string WarningText(const RunWarning& warning);

// [SECTION] A sound of the INI over a flight (sound_timeline.h derives them;
// a buffer speaks for every sound whose file it was made for)

enum class SoundState { Rest, Once, Loop };

struct StateChange {
    double seconds;
    SoundState state;
};
struct ValueChange {
    double seconds;
    double value;
};
struct TimeSpan {
    double from, to;
};

// What a flight did with a sound: what a suite of scenarios counts to say
// which of a sound's behaviours its scenarios went through. A sound that
// shares its buffer is covered by its own commands only (sound_timeline.cpp).
struct SoundCoverage {
    bool playedOnce = false;    // its buffer started once, or looping, by its doing
    bool looped = false;
    bool stopped = false;       // stopped while it played by its doing (not a one-shot's own end)
    bool failed = false;        // its control variable showed the error flag
    uint32_t commands = 0;      // bit N: the panel wrote command N (3 to 12) to its control variable
    bool volumeMoved = false;   // its volume, pan or rate variable held anything but 0
    bool panMoved = false;
    bool rateMoved = false;
};

struct SoundTimeline {
    ConfigSound sound;
    // Each a change: the first always, of two at one moment the later, never
    // the same value twice in a row.
    std::vector<StateChange> states;           // from Rest at 0 s
    std::vector<ValueChange> volume, pan;      // hundredths of a dB; -10000 left .. 10000 right
    std::vector<ValueChange> rate;             // Hz: the buffer's own when it is made, then each change
    std::vector<TimeSpan> failed;              // its control variable shows the error flag
    double firstBufferSeconds = -1;            // its first buffer's first call; -1: it had none
    SoundCoverage coverage;
    // Sounds that name one file are one buffer: its states are theirs too.
    std::vector<std::string> sharedWith;       // the other sounds' keys that name its file
    std::vector<TimeSpan> othersPlay;          // where the buffer plays though the module last started it
                                               // for another sound's command: the coverage's rule
};

struct Replay {
    int frames = 0;            // frames it ran
    bool interrupted = false;  // a watched file changed before its end
    std::vector<ExpectationResult> expectations;  // every one judged, in the order of the run
    std::vector<RunWarning> warnings;   // in the order of their lines
    std::string ini;                    // the INI the module read, as a full path; empty: none
    std::vector<SoundTimeline> sounds;  // the INI's sounds over the flight, in the INI's order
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
// Every expectation met and nothing in the way; strict: and no warning.
bool Passed(const Replay& replay, bool strict = false);
// What a run whose every expectation was met and that fails only by its
// warnings (--strict) is said to be: "met 12 of 12, failed by 4 warnings (--strict)".
std::string FailedByWarningsText(size_t met, size_t warnings);
// The failure text of each unmet expectation in the order of the run, then the problems.
std::vector<std::string> FailureTexts(const Replay& replay);

struct RunResult {
    int exitCode = 0;          // 0 all expectations met; 1 unmet, the module failed or (strict) a
                               // warning; 2 files not written, or the module refused: none named,
                               // not there, of the other width (error says which
                               // program), not loadable
    std::string error;         // why the module could not run
    bool heard = false;        // the render was fed to a sound device
    std::vector<Replay> replays;
};

}  // namespace panelhost
