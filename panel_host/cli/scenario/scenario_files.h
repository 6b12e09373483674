// The files a scenario names, found as the run finds them: its sound
// configuration (the one rule an `ini` line's path is read by, and whether
// the file is there) and what a reload watches (its module: ../module_file.h).
// Holds no state.
#pragma once

#include <string>
#include <vector>

#include "../scenario.h"

namespace panelhost {

// The file an `ini` line names, as written, made the full path the module is
// given as its parameter text: a path with a drive (C:\...) is itself; under
// Wine a Unix path (/home/...) is where Wine shows it (Z:\home\...); a path
// that begins with one \ is on the drive of the scenario's `folder` (with its
// trailing separator), and any other is relative to that folder. False, and
// why in `why`, when the module cannot be given it as it is: by its own rule
// it would look for another file (a network path, \\server\...), or the
// path is longer than it takes, or holds characters outside the code page.
bool IniSettingPath(const std::string& written, const std::string& folder, const std::string& modulePath,
                    std::string* path, std::string* why);

// The sound configuration a scenario gives its module (its `ini`, or the
// file its parameter text names); empty when none.
std::string ScenarioIni(const Scenario& scenario, const std::string& modulePath);

// Whether the parameter text names a configuration file: it ends in ".ini".
bool NamesIniFile(const std::string& parameters);

// Why a run cannot fly the configuration its scenario (or the command line)
// names: the file is not there, said with its setting's line and the path
// the module would look for. Empty when it is there, or none is named (a
// parameter text that names no .ini file is the module's to take).
std::string MissingConfig(const Scenario& scenario, const std::string& modulePath);

// The configuration and every WAV file it names: what a reload watches.
std::vector<std::string> WatchedFiles(const Scenario& scenario, const std::string& modulePath);

}  // namespace panelhost
