// One flight of a scenario: its state while it lasts, shared by the three
// files that fly it: the frame loop (flight_frames.cpp), the step dispatch
// (flight_steps.cpp) and the judging (flight_judging.cpp). What the flight
// leaves is in its trace and its replay.
#pragma once

#include <string>
#include <vector>

#include "../gauge_host/panel_host.h"  // GaugeModule
#include "file_stamps.h"
#include "run_records.h"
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
    Replay replay;
    FlightStreams streams;     // what the flight writes as it goes
    bool running = false;      // the module is started and its gauge installed
    bool triedDevice = false;  // the render was offered to a device
    bool heard = false;        // and a device took it
    std::string changedFile;   // the watched file whose change ended the flight
};

// [SECTION] The frame loop (flight_frames.cpp)

// The module started, warmed up and flown frame by frame to the scenario's
// end (or a watched file's change), then stopped and the spans judged.
void Fly(Flight* flight);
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
// The expectations of the run's sound, judged from the render once it is whole.
void JudgeAfterTheRun(Flight* flight);

}  // namespace panelhost
