// One flight of a scenario: its state while it lasts, shared by the four
// files that fly it: the frame loop (flight_frames.cpp), the step dispatch
// (flight_steps.cpp), the judging (flight_judging.cpp) and the warnings
// (flight_warnings.cpp). What the flight leaves is in its trace and its replay.
#pragma once

#include <string>
#include <vector>

#include "../../gauge_host/panel_host.h"  // GaugeModule
#include "file_stamps.h"
#include "../module_config.h"  // ConfigSounds
#include "../run_records.h"
#include "run_streams.h"

namespace panelhost {

struct Flight {
    const Scenario& scenario;
    const RunOptions& options;
    const std::string& modulePath;
    GaugeModule& module;
    int replayNumber = 1;
    std::vector<FileStamp> watched;  // with reload: a change of one ends the flight
    FlightTrace trace;
    ConfigSounds iniSounds;    // the INI's sounds, read once the flight is flown (their
                               // timelines in replay.sounds)
    Replay replay;
    FlightStreams streams;     // what the flight writes as it goes
    bool started = false;      // its gauge was installed at the flight's start
    bool running = false;      // the module is started and its gauge installed
    bool triedDevice = false;  // the render was offered to a device
    bool heard = false;        // and a device took it
    std::string changedFile;   // the watched file whose change ended the flight
};

// [SECTION] The frame loop (flight_frames.cpp)

// The module started, warmed up and flown frame by frame to the scenario's
// end (or a watched file's change), then stopped and the spans judged.
void Fly(Flight* flight);
// Fly in its three parts, for a flight whose steps come as it goes (the
// studio's): the host reset, the streams opened, the module started and
// warmed up (false: its gauge was not installed); one frame after its due
// steps were applied (the module's update, the frame's span of sound
// rendered and heard, a row of the trace); the module stopped, the spans
// judged and the streams closed.
bool BeginFlight(Flight* flight);
void FlyFrame(Flight* flight, int frame);
void EndFlight(Flight* flight);
// The module's real timer fires here, as in the simulator's message loop.
void RunMessageLoopUntil(double endMs);
// Standard error is a console: progress and unmet lines may return to the line's start.
bool OnTerminal();

// [SECTION] The step dispatch (flight_steps.cpp)

// A step due now, before the frame's update; an expectation is judged at once
// unless it is judged after the run.
void ApplyStep(Flight* flight, const Step& step);
// The module's start routine and its gauge installed; false, and a problem
// kept, when the gauge cannot be installed.
bool StartModule(Flight* flight);
void StopModule(Flight* flight);

// [SECTION] The judging (flight_judging.cpp)

// An expectation of the host's state, judged at the frame it stands at.
void JudgeNow(Flight* flight, const Step& step);
// The expectations of spans (the run's sound, its sounds' timelines, a
// variable frame by frame), judged once the run is whole.
void JudgeAfterTheRun(Flight* flight);

// [SECTION] The warnings (flight_warnings.cpp)

// What the simulator's side reaches of the module, taken before a step and
// compared after it: whether the step reached anyone.
struct Reach {
    size_t hostCalls = 0;        // the module's calls of the function table (CallCount)
    size_t simConnectCalls = 0;  // and of SimConnect
    size_t queuedMessages = 0;   // messages waiting for SimConnect clients
    int keyHandlers = 0;
};
Reach ReachNow();

// A warning kept, once a kind and subject: a later one of the same adds its
// line to the first.
void Warn(Flight* flight, RunWarning warning);
// The flight's warnings put in the order of their lines and said on the
// terminal (unless quiet), once the flight is over.
void SayWarnings(Flight* flight);
// Before the first frame: a `module` line naming a file that is not there
// while the command line's module runs instead.
void WarnOfFiles(Flight* flight);
// A SimConnect step (sysevent, simevent) while the module has no open
// connection, unless the scenario said `simconnect off`; a system event no
// client subscribed to (from what it reached, taken before it).
void WarnOfSimConnectStep(Flight* flight, const Step& step, const Reach& before);
// A key step that no handler took, from what it reached (taken before it).
void WarnOfKey(Flight* flight, const Step& step, const Reach& before);
// After the run: each `set` of a variable the module never registered,
// checked or read, with the INI's closest variable.
void WarnAfterTheRun(Flight* flight);

}  // namespace panelhost
