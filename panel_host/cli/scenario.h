// A scenario for `panelhost run`: what to load and how (module, gauge,
// parameter text, host version, SimConnect, frame rate) and a timeline of
// steps, each placed at the first frame at or after its written time, which
// it happens before. Parsed from a plain text file; the script lines of
// earlier panelhost versions are scenario lines too. The format is
// described in docs/scenarios.md.
#pragma once

#include <math.h>  // floor, ceil, fabs
#include <stdint.h>

#include <string>
#include <vector>

namespace panelhost {

enum class StepKind {
    SetVar,       // a panel gauge writes L:name
    Key,          // the simulator raises a key event
    Pause,        // the simulation pauses or resumes (pauseOn)
    SimVar,       // the simulated aircraft's A: variable
    SimEvent,     // the user raises a simulator event
    SysEvent,     // the simulator sends a SimConnect system event
    SimQuit,      // the simulator quits: its SimConnect clients get the quit message, their connections end
    Print,        // the watched variables on the terminal
    Stop,         // the module's stop routine, as when the panel goes away
    Start,        // the module started and its gauge installed again
    Restart,      // Stop then Start: a panel reload
    ExpectValue,  // name op value [within tolerance], at a moment or over a span (`span`)
    ExpectBox,    // a box whose text holds `name` was shown
    ExpectNoBox,  // no box was shown but the module's start-up notice; with `name`, none whose text holds it
    ExpectNotice, // the module's start-up notice was shown
    ExpectSound,  // sound (wantSound) or silence over [fromSeconds, toSeconds]
    ExpectState,  // a sound of the INI playing, looping or stopped (`state`) over the span
    ExpectLevel,  // the span's RMS in dBFS compares so (op value [within tolerance])
    ExpectRate,   // a sound's playback rate in Hz, at a moment or over a span
};

// The steps that are judged rather than done.
inline bool IsExpectation(StepKind kind) {
    return kind == StepKind::ExpectValue || kind == StepKind::ExpectBox || kind == StepKind::ExpectNoBox ||
           kind == StepKind::ExpectNotice || kind == StepKind::ExpectSound || kind == StepKind::ExpectState || kind == StepKind::ExpectLevel ||
           kind == StepKind::ExpectRate;
}

// The longest a scenario runs: every time it names, and its timeline, stays
// within it (a day of scenario time; the frame counter holds far more).
constexpr double MAX_SCENARIO_SECONDS = 86400.0;

enum { CHANNEL_BOTH = -1, CHANNEL_LEFT = 0, CHANNEL_RIGHT = 1 };

struct Step {
    int line = 0;          // in the scenario file
    std::string text;      // the line as written, trimmed
    int frame = 0;         // happens before this frame runs (frame 0: at the start)
    double writtenSeconds = 0;  // where the timeline stood as written; frame is the first at or after it
    StepKind kind = StepKind::Print;
    std::string name;      // variable, event or box text
    bool simVar = false;   // ExpectValue: name is an A: variable
    double value = 0;
    uint32_t id = 0;       // key event id
    uint32_t data = 0;     // key value, event data
    std::string op;        // ExpectValue: == != < > <= >=
    double tolerance = 0;
    bool pauseOn = false;  // Pause: the simulation pauses (not resumes)
    bool wantSound = false;  // ExpectSound: sound is expected (not silence)
    bool span = false;     // judged over [fromSeconds, toSeconds) rather than at its frame
    double fromSeconds = 0, toSeconds = 0;
    int channel = CHANNEL_BOTH;
    std::string state;     // ExpectState: playing, looping or stopped
    std::string sound;     // ExpectState, ExpectRate: the sound as written
    std::string soundKey;  // and the INI's key it names ("Sound03")
};

// Whether the module finds SimConnect: `simconnect on` / `off`, or not said.
enum class SimConnectSetting { Unsaid, On, Off };

struct Scenario {
    std::string file;         // as named; empty: none (plain frames)
    std::string folder;       // the file's folder, with a trailing separator
    std::string module;       // as resolved from the file's `module` line; empty: none named
    int moduleLine = 0;       // the lines of the settings that name files (0: none)
    int paramsLine = 0;       // `ini`, `params` or `no-params`
    std::string paramsSetting;  // that line as written, for messages
    std::string gauge;        // empty: the module's first gauge
    std::string params;
    bool hasParams = true;    // false: the gauge header's parameter field stays null
    bool paramsNamed = false; // the file gave `params`, `ini` or `no-params`
    std::string iniFile;      // the configuration file named by `ini`, if any
    std::string host;         // simulator version "a.b.c.d"; empty: this program's own
    SimConnectSetting simConnect = SimConnectSetting::Unsaid;  // unsaid: present (panelhost's stand-in)
    double frameMs = 55;      // one frame; `rate HZ` sets 1000 / HZ
    bool frameFixed = false;  // set before the file is read (--frame-ms): its `rate` gives way, so that
                              // every time of the file is placed on the frames the run has
    bool hostClock = false;   // `clock host`: the module's timer fired by the host
    std::vector<std::string> watch;
    std::vector<int> watchLines;  // the line each watched name is written on
    std::vector<Step> steps;  // in order of their frames
    int endFrame = 0;         // frames the scenario runs in all
    int cutLine = 0;          // a recording cut short inside this line (its writer stopped), read up to
                              // the line before; 0: whole

    double FrameSeconds() const { return frameMs / 1000.0; }
    double TimeOf(int frame) const { return frame * FrameSeconds(); }
    // The first frame whose time is at or after `seconds`: a step is never
    // done before its time. A time within a millionth of a frame of a
    // frame's own (1 s at rate 20: frame 20) is that frame, whatever the
    // rounding of the frame's length.
    int FirstFrameAt(double seconds) const {
        double frames = seconds / FrameSeconds();
        double nearest = floor(frames + 0.5);
        if (fabs(frames - nearest) <= 1e-6) return static_cast<int>(nearest);
        return static_cast<int>(ceil(frames));
    }
};

// The first line the sound module writes to a flight it records (RecordFlight).
constexpr const char* RECORDING_MARK = "# A flight recorded by the sound module";

// Reads the file; on a line that does not parse, false and `error` reads
// "FILE:LINE: expected WHAT" (the file as named). A recording (a file that
// begins with RECORDING_MARK) whose last line has no line end was cut short
// as it was written: it reads up to its last whole line (cutLine says so).
bool ParseScenarioFile(const std::string& path, Scenario* scenario, std::string* error);
// The same for text in memory, `name` standing for the file in messages and
// `folder` (with its trailing separator) for the file's folder.
bool ParseScenarioText(const std::string& text, const std::string& name, const std::string& folder,
                       Scenario* scenario, std::string* error);

}  // namespace panelhost
