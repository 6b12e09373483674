// Reading a scenario's settings: the module, gauge, parameter text or INI,
// host version, SimConnect, frame rate, clock and the watched variables.
// All but `watch` come before the first step, since they set up the run.
#include <sstream>

#include "../module_file.h"  // ResolveModulePath
#include "scenario_files.h"  // IniSettingPath
#include "scenario_parsing.h"

namespace panelhost {

namespace {

// IsSetting knows a setting only by this list, while ParseSetting has a branch of its own for each
// word, so a new setting needs both.
const char* const SETTINGS[] = {"watch", "module", "gauge", "params", "no-params", "ini",
                                "host",  "simconnect", "rate", "clock"};

// Counts the dot-separated parts as it checks them: "1.2.3" ends with parts at 3 and is refused,
// and so is "1..2.3", whose empty part ParseUnsigned turns down. A missing or extra word makes the
// stream empty, which ends with no parts and the same message. The version is kept as written, not
// as numbers.
bool HostVersion(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
    int parts = 0;
    for (std::istringstream in(words.size() == 2 ? words[1] : ""); ; ++parts) {
        std::string part;
        uint32_t number = 0;
        if (!std::getline(in, part, '.')) break;
        if (!ParseUnsigned(part, &number) || number > 65535) return c->Expected("host A.B.C.D (four numbers)");
    }
    if (parts != 4) return c->Expected("host A.B.C.D (four numbers)");
    c->scenario.host = words[1];
    return true;
}

// The configuration is named beside the scenario (or by a full path) and
// given as the parameter text, as a full path the module takes as it is: the
// file panelhost reads is the file the module reads.
bool Ini(ParseContext* c) {
    Scenario& scenario = c->scenario;
    const std::string& rest = c->rest;
    if (rest.empty()) return c->Expected("ini FILE");
    std::string path, why;
    // The module path handed over is the one known when this line is read, so a `module` line
    // further down has no part in finding the INI.
    if (!IniSettingPath(rest, scenario.folder, ResolveModulePath(scenario.module, scenario.folder), &path, &why)) {
        return c->Refuse("ini " + rest + ": " + why);
    }
    scenario.iniFile = path;
    scenario.params = scenario.iniFile;
    scenario.hasParams = true;
    scenario.paramsNamed = true;
    scenario.paramsLine = c->line;
    scenario.paramsSetting = "ini " + rest;
    return true;
}

// Reads a setting of exactly two words whose second is one of two choices. `*value` is written
// only when the line is valid, so a refused line leaves the caller's variable as it was.
bool Choice(ParseContext* c, const char* form, const char* yes, const char* no, bool* value) {
    const std::vector<std::string>& words = c->words;
    if (words.size() != 2 || (words[1] != yes && words[1] != no)) return c->Expected(form);
    *value = words[1] == yes;
    return true;
}

}  // namespace

bool IsSetting(const std::string& word) {
    for (const char* setting : SETTINGS) {
        if (word == setting) return true;
    }
    return false;
}

// Expects a word that IsSetting accepts: any other would pass through the branches and return true
// with nothing set. False means the error is already written in the context.
bool ParseSetting(ParseContext* c, const std::string& word) {
    Scenario& scenario = c->scenario;
    const std::vector<std::string>& words = c->words;
    if (word == "watch") {
        if (words.size() < 2) return c->Expected("watch NAME [NAME...]");
        scenario.watch.insert(scenario.watch.end(), words.begin() + 1, words.end());
        scenario.watchLines.insert(scenario.watchLines.end(), words.size() - 1, c->line);
        return true;
    }
    if (c->timeline) return c->Expected("'" + word + "' before the first step: it sets up the run");
    if (word == "module") {
        if (c->rest.empty()) return c->Expected("module PATH");
        scenario.module = c->rest;
        scenario.moduleLine = c->line;
    } else if (word == "gauge") {
        if (words.size() != 2) return c->Expected("gauge NAME");
        scenario.gauge = words[1];
    } else if (word == "params") {
        scenario.params = c->rest;
        // The last of `params`, `no-params` and `ini` wins, so an INI named by an earlier line has
        // to be forgotten here.
        scenario.iniFile.clear();
        scenario.hasParams = true;
        scenario.paramsNamed = true;
        scenario.paramsLine = c->line;
        scenario.paramsSetting = "params " + c->rest;
    } else if (word == "no-params") {
        if (words.size() != 1) return c->Expected("no-params alone");
        scenario.iniFile.clear();
        // Any text from an earlier `params` line stays in `params`; this flag is what says that
        // none is given.
        scenario.hasParams = false;
        scenario.paramsNamed = true;
        scenario.paramsLine = c->line;
        scenario.paramsSetting = "no-params";
    } else if (word == "ini") {
        return Ini(c);
    } else if (word == "host") {
        return HostVersion(c);
    } else if (word == "simconnect") {
        bool on = false;
        if (!Choice(c, "simconnect on|off", "on", "off", &on)) return false;
        scenario.simConnect = on ? SimConnectSetting::On : SimConnectSetting::Off;
    } else if (word == "rate") {
        double hz = 0;
        if (words.size() != 2 || !ParseNumber(words[1], &hz) || hz < 1 || hz > 1000) {
            return c->Expected("rate HZ (frames a second, 1 to 1000)");
        }
        // The rate is checked even when frameFixed keeps the frame length already set. Otherwise
        // `rate 20` gives frames of 50 ms, and the limits allow 1000 ms down to 1 ms.
        if (!scenario.frameFixed) scenario.frameMs = 1000.0 / hz;
    } else if (word == "clock") {
        return Choice(c, "clock real|host", "host", "real", &scenario.hostClock);
    }
    return true;
}

}  // namespace panelhost
