// The sound configuration as the sound module takes it: the module's own
// loader (its sources linked into panelhost) run on the file in this process
// with no host behind it, and its table read where the load left it. What
// `check` lists, the report page's sound lanes and the files a reload
// watches all come from here; nothing of the module's rules is copied.
#pragma once

#include <string>
#include <vector>

namespace panelhost {

// [SECTION] The module's table after a load

enum { SOUND_VARIABLE_COUNT = 3 };  // a sound's volume, pan and rate variables

struct TakenSound {
    int index = 0;
    std::string key;          // "Sound00", in [Sounds]
    std::string variableKey;  // "Lvar00", in [LVars] and the variables' sections
    std::string file;      // the file the module opens: the composed path, or its default
    bool refused = false;  // the value or its path did not fit: the module opens nothing
    int volumeHundredthsDb = 0;
    std::string control;   // empty: the name did not fit and no variable is bound
    std::string variables[SOUND_VARIABLE_COUNT];  // volume, pan, rate; empty: none
};

struct TakenName {
    std::string key;          // "VolumeVarIn"
    std::string defaultName;  // what a missing or empty key gives
    std::string taken;        // empty: the name did not fit and no variable is bound
};

struct TakenConfig {
    int soundCount = 0;
    int errorFlag = -1;     // what a failed sound's control variable shows
    int oldVolumeMode = 0;  // 1: volumes are exchanged as percentages
    int liveReload = 0;
    std::string recordFlight;  // the file "RecordFlight" names, as the module composed it; empty: none
    std::vector<TakenName> names;  // the engine-wide variables, in the module's order
    std::string globalCommands;    // the global entry's control; empty: none bound
    std::vector<TakenSound> sounds;
    std::string refusal;  // the path the module cannot take, said; empty: the file was read
};

// iniPath: the file, as a full path; modulePath: the module the file is for
// (may be empty). The module's state is left empty again. Paths in and out
// and the names taken are UTF-8: the module's own text is ANSI, given to it
// so and read back from its table (the host's variables keep its names).
TakenConfig TakeConfig(const std::string& iniPath, const std::string& modulePath);

// The module's limits and defaults, from its headers, to explain a finding.
struct ConfigRules {
    int defaultSoundCount;
    int maxSoundCount;
    int maxSoundsCharacters;  // "MaxSounds" is read cut to these
    int nameCharacters;       // the engine-wide variable names
    int valueCharacters;      // the sounds' keys, their variables and "GlobalCommands"
    int pathCharacters;       // a sound's composed path
    int defaultErrorFlag;
    int defaultLiveReload;
    int defaultOldVolumeControl;
    std::string defaultGlobalCommands;
    std::string soundsSection;    // the sounds' files
    std::string controlsSection;  // their control variables
    std::string variableSections[SOUND_VARIABLE_COUNT];  // volume, pan, rate
};
const ConfigRules& ModuleConfigRules();

// The module's key of the sound at `index`, any index up to its most
// sounds: in its sounds' section ("Sound07"), and in the sections of its
// variables ("Lvar07").
std::string SoundKeyOf(int index);
std::string VariableKeyOf(int index);

// The volume of the text after a sound's comma as the module reads it; true
// when it is a percentage, which switches the whole file to percentages.
bool TakeVolume(const std::string& text, int* volume);

// [SECTION] For a run

// A configuration's sounds as the module reads them, for a run's report.
struct ConfigSound {
    int index = 0;
    std::string key;           // "Sound00"
    std::string control;       // the control variable; empty: none is bound
    std::string file;          // as written, before the comma
    std::string path;          // resolved as the module resolves it; empty when refused
    std::string variables[SOUND_VARIABLE_COUNT];  // volume, pan and playback-rate variables (empty: none)
};
struct ConfigSounds {
    std::string ini;             // the file read, as a full path; empty: none was there
    std::vector<ConfigSound> sounds;
    int errorFlag = -1;          // what a failed sound's control variable shows
    std::string globalCommands;  // the global command variable; empty: none is bound
    std::string refusal;         // the path the module cannot take, said; empty: read or not there
};
ConfigSounds ReadConfigSounds(const std::string& ini);

// The configuration file and every WAV file it names, as the module resolves
// them: what a reload watches.
std::vector<std::string> ConfigFiles(const std::string& ini);

// The file a gauge parameter text names, resolved as the module resolves it
// (a plain name beside the module, "\x" under the module's folder, ".\x"
// under the simulator's folder, "..\x" from the current folder).
std::string ConfigPathFromParameters(const std::string& parameters, const std::string& modulePath);

// Whether the module, given `path` (a full path) as its parameter text,
// looks for that very file: by its own rule, a path with a drive that fits
// its buffer. `lookedFor`: where it would look instead (empty when the text
// is too long to name any file).
bool ModuleTakesAsIs(const std::string& path, const std::string& modulePath, std::string* lookedFor);

// A path made full against the current folder; the path itself when that fails.
std::string FullPathOf(const std::string& path);

}  // namespace panelhost
