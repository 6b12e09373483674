// A take: one flight of the studio's session, from the module's start to a
// mark, an edit of the files or the session's end, and the scenario that
// flies it again. Its settings are the scenario's own lines, read by the
// scenario's reader; each control a page sends is a step line at the frame
// it is applied in, read by the same reader before it is applied: what the
// take flew and what its saved scenario says are one text. Plain records
// and the functions that write them; no state beyond a take's.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "../scenario.h"

namespace panelhost {

// What a take is flown with, and what a new one carries over from the last.
struct TakeSettings {
    std::string iniLine;     // `ini ...` as the saved scenario names the INI (beside its folder)
    std::string rateText;    // frames a second as written after `rate`
    std::string host;        // `host A.B.C.D`; empty: none
    bool simConnect = true;  // false: `simconnect off`
};

struct Take {
    int number = 1;
    std::string settingsText;         // the scenario's settings lines
    std::vector<std::string> lines;   // each step as written: "at FRAME STEP"
    Scenario scenario;                // the settings read; its steps stay empty (they are below)
    std::deque<Step> steps;           // each step applied, read from its line (kept where it is)
};

// The settings as scenario lines.
std::string TakeSettingsText(const TakeSettings& settings);

// A step line ("set demo_engine 2", "pause on", "key KEY_SOUND_OFF") at
// `frame` of the take, read as the scenario's reader reads it; false, and
// why in `error`, when it does not read (nothing is added).
bool AddTakeStep(Take* take, int frame, const std::string& text, std::string* error);

// A number as a step writes it: as few digits as give the same double again.
std::string ValueText(double value);

// The take as a scenario file: a comment, its settings, its steps, the
// expectations given (each a line of its own at `frames`), `end` at `frames`.
std::string TakeScenarioText(const Take& take, int frames, const std::vector<std::string>& expectations,
                             const std::string& comment);

}  // namespace panelhost
