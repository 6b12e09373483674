// The sound configuration file: locating it from the gauge's parameter text
// and building the sound table and its panel variables from it.
#pragma once

#include "../../host_sdk/gauge_sdk.h"
#include "../state/sound_table.h"  // ConfigVariableCount

// Locating sets ConfigLocated and ConfigPath; loading reads the located file's
// keys and builds the sound table. The tick runs its host step in between.
void ResolveConfigPath(PGAUGEHDR gauge);
void LoadSoundConfig();
void ClearConfigTexts();  // candidate path, ConfigPath, key buffers

// [SECTION] What the loader takes, for a tool that explains a file

enum {
    CONFIG_NAME_SIZE = 130,   // the engine-wide variable names: 129 characters
    SOUND_VALUE_SIZE = 128,   // the sounds' keys and "GlobalCommands": 127 characters
    MAX_SOUND_COUNT = 1000,
    DEFAULT_ERROR_FLAG = -1,  // also what ErrorFlag 1 to 99, a play state, gives
    DEFAULT_LIVE_RELOAD = 0,
    // What a recorded flight knows of: the four variables of each sound (and
    // of the global entry), and room for the engine-wide and status ones.
    KNOWN_VARIABLES_PER_SOUND = 4,
    KNOWN_ENGINE_VARIABLES = 64,
    DEFAULT_OLD_VOLUME_CONTROL = 0,
};

// The engine-wide variables' keys in section "Config" and the names they
// default to, in ConfigVariables' order.
struct ConfigName {
    const char* key;
    const char* defaultName;
};
extern const ConfigName ConfigNames[ConfigVariableCount];
extern const char DEFAULT_GLOBAL_COMMANDS[];  // the global entry's control variable
// In front of a sound's file name instead of a path that does not fit its
// field (or a value too long to read whole): a cut path could name another,
// existing file.
extern const char TOO_LONG_MARK[];

// The file a parameter text S names, composed from ModuleFolder and
// HostFolder in out (MESSAGE_SIZE bytes, enough to show it); false when it
// does not fit a path.
bool ComposeConfigCandidate(const char* parameters, char* out);

// The volume of the text after a sound's comma, in hundredths of a decibel:
// true when the text is a percentage (a positive number), which switches
// the exchanged volumes of the whole file to percentages.
bool VolumeOfText(const char* text, int* volumeHundredthsDb);
