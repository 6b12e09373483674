// `panelhost check`: reads a sound configuration as the sound module reads
// it and reports every key with the value the module takes and its default,
// every sound with its WAV file resolved and opened with the module's own
// reader, and one line a finding (severity, section, key, what to do). The
// device part (DirectSound asked to take each file's format, and the real
// module preloading every sound) runs only where an audio device exists;
// everything else gives the same answers on a machine without one.
#pragma once

#include <string>
#include <vector>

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

// A configuration's sounds as the module reads them, for a run's report.
struct ConfigSound {
    int index = 0;
    std::string key;           // "Sound00"
    std::string control;       // the control variable; empty: none is bound
    std::string file;          // as written, before the comma
    std::string path;          // resolved as the module resolves it; empty when refused
    std::string variables[3];  // volume, pan and playback-rate variables (empty: none)
};
struct ConfigSounds {
    std::vector<ConfigSound> sounds;
    int errorFlag = -1;  // what a failed sound's control variable shows
};
ConfigSounds ReadConfigSounds(const std::string& ini);

// The configuration file and every WAV file it names, as the module resolves
// them: what a reload watches.
std::vector<std::string> ConfigFiles(const std::string& ini);

// The file a gauge parameter text names, resolved as the module resolves it
// (a plain name beside the module, "\x" under the module's folder, ".\x"
// under the simulator's folder, "..\x" from the current folder).
std::string ConfigPathFromParameters(const std::string& parameters, const std::string& modulePath);

}  // namespace panelhost
