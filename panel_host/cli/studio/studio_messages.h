// What the studio tells its page, as JSON text: the greeting (the INI's
// sounds with their files, variables and units, the check's findings, the
// take), each frame's state (the variables the strips show, each sound's
// meter, the simulator's switches, an open box) and the answers to a save.
// Plain records in, text out. State: none.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "../module_config.h"  // TakenConfig

namespace panelhost {

// One finding of `panelhost check`, as the page lists it.
struct StudioFinding {
    std::string file;   // the INI's name
    int line = 0;       // 0: the file as a whole
    bool error = false;
    std::string text;   // after the severity: "[Sounds] Sound05: ..."
};

// The findings of a check's report whose lines are about `ini` (its full
// path, as the check was given it).
std::vector<StudioFinding> FindingsOf(const std::string& report, const std::string& ini);

struct StudioGreeting {
    std::string ini;            // full path
    std::string folder;         // the session's folder
    std::string fps;            // frames a second, as given
    int rateHz = 0;             // the stream's
    int channels = 2;
    int take = 1;
    bool simConnect = true;
    std::string takeWhy;        // what began the take
    TakenConfig config;
    std::vector<std::string> listings;  // each sound's file as the check lists it; empty: not opened
    std::vector<int> ownRatesHz;        // and its own rate (0: not known)
    std::vector<StudioFinding> findings;
    std::vector<std::string> watched;   // variables the page asked to see
};
std::string GreetingJson(const StudioGreeting& greeting);

struct StudioState {
    int take = 1;
    int frame = 0;
    double seconds = 0;
    bool paused = false;
    bool soundOn = true;
    bool simConnect = true;
    std::vector<std::pair<std::string, double>> values;  // the variables shown, as they stand
    std::vector<double> meters;                          // each sound's, dBFS, in the INI's order
    bool boxOpen = false;
    std::string boxCaption, boxText;
    double boxWaitedMs = 0;
    int boxes = 0;                                       // shown in the take so far
};
std::string StateJson(const StudioState& state);

}  // namespace panelhost
