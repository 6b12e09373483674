// `panelhost check`: tries a sound configuration against the real sound
// module, offline. It reports the values the module will not take as written
// (and what it takes instead), then runs the module with the file, preloads
// every configured sound through its control variable and reports which
// sounds load and every box the module showed.
#pragma once

#include <string>

namespace panelhost {

struct ConfigCheck {
    std::string report;  // one finding a line
    int problems = 0;    // values taken otherwise than written, sounds that do not load
};

// module: path of kx4_sound.gau; ini: path of the configuration to try.
ConfigCheck CheckSoundConfig(const std::string& module, const std::string& ini);

}  // namespace panelhost
