// `panelhost check`: a sound configuration as the sound module takes it (its
// own loader, module_config.h), every key listed with the value taken and its
// default, every sound with its WAV file opened with the module's own reader,
// and one line a finding (severity, section, key, what to do), told from the
// file's text beside what the module took. With a module, the module itself
// preloads every sound as a run would play it. The device part (this
// machine's DirectSound asked to take each file) runs only where an audio
// device exists; every finding but its own is the same on a machine without one.
#pragma once

#include <string>

namespace panelhost {

struct CheckOptions {
    bool tryDevice = true;  // false: as on a machine without an audio device
};

struct ConfigCheck {
    std::string report;    // the listing, then one finding a line
    int problems = 0;      // errors: the module will not do what the file says
    int warnings = 0;      // the module does something the writer may not mean
    bool deviceTried = false;
};

// module: path of kx4_sound.gau, or empty; ini: the configuration to try.
ConfigCheck CheckSoundConfig(const std::string& module, const std::string& ini, const CheckOptions& options = {});

}  // namespace panelhost
