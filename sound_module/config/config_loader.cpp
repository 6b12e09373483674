// The sound configuration file: where it is (named by the gauge's parameter
// text, else the default beside the module) and the sound table, engine-wide
// variables and panel variables built from it. Owns the loader's state: the
// captured parameter text, the candidate and configuration paths and the
// buffers that key values are read into.
#include "config_loader.h"

#include <stdio.h>   // snprintf
#include <stdlib.h>  // calloc, free, strtod, strtol
#include <string.h>  // strchr, strnlen, memcpy

#include "../state/module_globals.h"
#include "../state/sound_table.h"

// [SECTION] State
// [SECTION] Reading keys
// [SECTION] Locating the file
// [SECTION] Building the table
// [SECTION] Entry points

// [SECTION] State --------------------------------------------------------------

enum {
    MAX_SOUNDS_TEXT_SIZE = 5,  // 4 characters, so that 10000 reads as 1000
    CONFIG_NAME_SIZE = 130,    // the engine-wide variable names: 129 characters
    SOUND_VALUE_SIZE = 128,    // the sounds' keys and "GlobalCommands": 127 characters
    MAX_SOUND_COUNT = 1000,
};

int ParametersTaken = 0;
int SoundCount = 100;
int errorFlagValue = -1;
int OldVolumeMode = 0;
int LastSoundResult = 0;
char ConfigPath[TEXT_SIZE] = "";
int LiveReload = 0;

static char CapturedParameters[TEXT_SIZE] = "";  // survives ResetModule
static int CapturedTooLong = 0;                  // the captured text is cut: it names no file
static char CandidatePath[TEXT_SIZE] = "";
static char ConfigFolder[TEXT_SIZE] = "";  // ConfigPath without its file name
static char MaxSoundsText[MAX_SOUNDS_TEXT_SIZE] = "";
static char NameValue[CONFIG_NAME_SIZE] = "";
static char SoundValue[SOUND_VALUE_SIZE] = "";
static char VariableValue[SOUND_VALUE_SIZE] = "";
static char TextBuffer[MESSAGE_SIZE] = "";  // message texts and composed WAV paths

// A sound whose path does not fit its field gets this in front of its value
// instead of a cut path, which could name another, existing file. '<' cannot
// appear in a Windows file name, so the name opens nothing and the sound's
// first use fails with the load report, which shows it.
static const char TOO_LONG_MARK[] = "<path too long>";

struct ConfigName {
    const char* key;
    const char* defaultName;
};

static const ConfigName ConfigNames[ConfigVariableCount] = {
    {"VolumeVarIn", "kvz_xml_sound_volume_in"}, {"PanVarIn", "kvz_xml_sound_pan_in"},
    {"VolumeVarOut", "kvz_xml_sound_volume_out"}, {"PanVarOut", "kvz_xml_sound_pan_out"},
    {"VolumePlayed", "kvz_volume_played"},      {"PanPlayed", "kvz_pan_played"},
    {"LoopPlayed", "kvz_loop_played"},          {"LoopOut", "kvz_xml_sound_loop_out"},
};

// [SECTION] Reading keys -------------------------------------------------------

enum KeyRead { KeyEmpty, KeyFits, KeyTooLong };

// A text key of the configuration. A value longer than its buffer is reported
// rather than used: the profile API cuts it, and a cut name can be another
// panel's variable, a cut path another file. With no usable configuration path
// every key is missing.
static KeyRead ReadTextKey(const char* section, const char* key, char* buffer, DWORD sizeBytes) {
    buffer[0] = 0;
    if (ConfigPath[0] == 0) return KeyEmpty;
    DWORD length = GetPrivateProfileStringA(section, key, "", buffer, sizeBytes, ConfigPath);
    if (length == 0) return KeyEmpty;
    if (length < sizeBytes - 1) return KeyFits;
    char probe[TEXT_SIZE];  // larger than every key buffer
    DWORD full = GetPrivateProfileStringA(section, key, "", probe, sizeof(probe), ConfigPath);
    return full > sizeBytes - 1 ? KeyTooLong : KeyFits;
}

static int ReadIntKey(const char* key, int defaultValue) {
    if (ConfigPath[0] == 0) return defaultValue;
    return static_cast<int>(GetPrivateProfileIntA("Config", key, defaultValue, ConfigPath));
}

// "MaxSounds": missing gives 10, an empty value 0; the leading decimal number
// of at most 4 characters counts.
static int ReadMaxSounds() {
    if (ConfigPath[0] == 0) return 10;
    GetPrivateProfileStringA("Config", "MaxSounds", "10", MaxSoundsText, sizeof(MaxSoundsText), ConfigPath);
    return static_cast<int>(strtol(MaxSoundsText, nullptr, 10));
}

// [SECTION] Locating the file --------------------------------------------------

static void CaptureParameters(const char* parameters) {
    CapturedTooLong = strnlen(parameters, TEXT_SIZE) >= TEXT_SIZE ? 1 : 0;
    lstrcpynA(CapturedParameters, parameters, TEXT_SIZE);
}

// The candidate for the captured text S, composed in out (MESSAGE_SIZE bytes,
// enough to show it); false when it does not fit a path.
static bool ComposeCandidate(char* out) {
    const char* s = CapturedParameters;
    int length;
    if (s[0] == '.' && s[1] == '.') {
        length = snprintf(out, MESSAGE_SIZE, "%s", s);  // relative to the current directory
    } else if (s[0] == '.') {
        length = snprintf(out, MESSAGE_SIZE, "%s%s", HostFolder, s + 1);
    } else if (s[0] == '/' || s[0] == '\\') {
        length = snprintf(out, MESSAGE_SIZE, "%s%s", ModuleFolder, s);
    } else if (strchr(s, ':') != nullptr) {
        length = snprintf(out, MESSAGE_SIZE, "%s", s);
    } else {
        length = snprintf(out, MESSAGE_SIZE, "%s\\%s", ModuleFolder, s);  // empty S names no file
    }
    return !CapturedTooLong && length >= 0 && length < TEXT_SIZE;
}

// A file or a folder of exactly that name. The directory search takes
// * ? < > and " as wildcards and would find some other file, so a name holding
// one (no file can) is not found.
static bool PathExists(const char* path) {
    if (strpbrk(path, "*?<>\"") != nullptr) return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// The module's path with its extension replaced: kx4_sound.gau gives
// kx4_sound.ini beside it. A default that does not fit is refused, and every
// key then takes its default.
static void UseDefaultPath() {
    const char* name = ModulePath;
    for (const char* c = ModulePath; *c != 0; ++c) {
        if (*c == '\\' || *c == '/') name = c + 1;
    }
    const char* dot = strrchr(name, '.');
    int stemLength = static_cast<int>(dot != nullptr ? dot - ModulePath : strlen(ModulePath));
    int length = snprintf(ConfigPath, TEXT_SIZE, "%.*s.ini", stemLength, ModulePath);
    if (length < 0 || length >= TEXT_SIZE) ConfigPath[0] = 0;
}

static void ShowNotFound(const char* candidate) {
    snprintf(TextBuffer, MESSAGE_SIZE, "Config File Not Found:\n%s\n\nUsing Default:\n%s", candidate, ConfigPath);
    MessageBoxA(nullptr, TextBuffer, ModulePath, MB_ICONWARNING | MB_OK);
}

void ResolveConfigPath(PGAUGEHDR gauge) {
    CandidatePath[0] = 0;
    const char* parameters = gauge != nullptr ? gauge->parameters : nullptr;
    if (!ParametersTaken) {
        if (parameters == nullptr) return;  // the host has not filled it yet
        if (parameters[0] != 0) CaptureParameters(parameters);
        ParametersTaken = 1;
    }
    char candidate[MESSAGE_SIZE];
    bool fits = ComposeCandidate(candidate);
    if (fits) lstrcpynA(CandidatePath, candidate, TEXT_SIZE);
    ConfigLocated = 1;
    if (fits && PathExists(CandidatePath)) {
        lstrcpynA(ConfigPath, CandidatePath, TEXT_SIZE);
        return;
    }
    UseDefaultPath();
    ParametersTaken = 1;
    if (parameters != nullptr && parameters[0] != 0) ShowNotFound(candidate);
}

// [SECTION] Building the table -------------------------------------------------

// ConfigPath without its last component. A path without any separator names
// a file in the current directory.
static void ComputeConfigFolder() {
    int folderLength = -1;
    for (int i = 0; ConfigPath[i] != 0; ++i) {
        if (ConfigPath[i] == '\\' || ConfigPath[i] == '/') folderLength = i;
    }
    if (folderLength < 0) {
        lstrcpynA(ConfigFolder, ".", TEXT_SIZE);
        return;
    }
    memcpy(ConfigFolder, ConfigPath, static_cast<size_t>(folderLength));
    ConfigFolder[folderLength] = 0;
}

static int ClampSoundCount(int maxSounds) {
    if (maxSounds > MAX_SOUND_COUNT) return MAX_SOUND_COUNT;
    if (maxSounds < 0) return 1;
    return maxSounds;
}

static void AttachConfigVariables() {
    for (int i = 0; i < ConfigVariableCount; ++i) {
        KeyRead read = ReadTextKey("Config", ConfigNames[i].key, NameValue, sizeof(NameValue));
        if (read == KeyTooLong) {
            ResetSlot(&ConfigVariables[i]);  // not registered
            continue;
        }
        ConfigVariables[i].Attach(read == KeyFits ? NameValue : ConfigNames[i].defaultName);
    }
}

// The text after a sound's comma: a positive number is a percentage and
// switches the exchanged volumes to percentages; anything else is hundredths
// of a decibel.
static int VolumeFromText(const char* text) {
    double percent = strtod(text, nullptr);
    if (percent > 0.0) {
        OldVolumeMode = 1;
        SlotOldVolumeControl.Write(1);
        return PercentToVolume(percent);
    }
    return static_cast<int>(strtol(text, nullptr, 10));
}

// The path of a sound's file part, composed in TextBuffer and copied to
// fileName; false when it does not fit there.
static bool ComposeSoundPath(const char* filePart, char* fileName) {
    int length;
    if ((filePart[0] == '/' || filePart[0] == '\\') && ModulePath[0] != 0) {
        length = snprintf(TextBuffer, MESSAGE_SIZE, "%s%s", ConfigFolder, filePart);
    } else if (filePart[0] == '.' || strchr(filePart, ':') != nullptr) {
        length = snprintf(TextBuffer, MESSAGE_SIZE, "%s", filePart);  // relative to the current directory, or absolute
    } else {
        length = snprintf(TextBuffer, MESSAGE_SIZE, "%s\\%s", ConfigFolder, filePart);
    }
    if (length < 0 || length >= TEXT_SIZE) return false;
    memcpy(fileName, TextBuffer, static_cast<size_t>(length) + 1);
    return true;
}

// fileName and volume from the Sounds value V. V is split at its own first
// comma (file part before it, volume after it) and the path is composed from
// the file part, so that a comma in the INI file's folder does not cut the path.
static void SetSoundFile(cSoundEntry* entry, KeyRead read, const char* indexText) {
    entry->volume = 0;
    if (read == KeyEmpty) {
        snprintf(entry->fileName, TEXT_SIZE, "./Sound/kvz/kvz_xml_%s.wav", indexText);
        return;
    }
    if (read == KeyTooLong) {
        snprintf(entry->fileName, TEXT_SIZE, "%s%s", TOO_LONG_MARK, SoundValue);
        return;
    }
    const char* comma = strchr(SoundValue, ',');
    size_t fileLength = comma != nullptr ? static_cast<size_t>(comma - SoundValue) : strlen(SoundValue);
    char filePart[SOUND_VALUE_SIZE];
    memcpy(filePart, SoundValue, fileLength);
    filePart[fileLength] = 0;
    if (!ComposeSoundPath(filePart, entry->fileName)) {
        snprintf(entry->fileName, TEXT_SIZE, "%s%s", TOO_LONG_MARK, SoundValue);
    }
    if (comma != nullptr) entry->volume = VolumeFromText(comma + 1);
}

static void BindControl(cSoundEntry* entry, const char* key, const char* indexText) {
    KeyRead read = ReadTextKey("LVars", key, VariableValue, sizeof(VariableValue));
    if (read == KeyFits) {
        entry->control.Rename(VariableValue);
    } else if (read == KeyEmpty) {
        char name[TEXT_SIZE];
        snprintf(name, sizeof(name), "kvz_xml_id_%s", indexText);
        entry->control.Attach(name);
    }
    // A name too long is not registered: the sound then has no control variable.
}

// An owned slot for a continuous variable. A slot that cannot be allocated,
// or a name too long, leaves the sound without that variable.
static bool BindOwnedSlot(LVarSlot** slot, const char* section, const char* key) {
    if (ReadTextKey(section, key, VariableValue, sizeof(VariableValue)) != KeyFits) return false;
    free(*slot);
    *slot = static_cast<LVarSlot*>(calloc(1, sizeof(LVarSlot)));
    if (*slot == nullptr) return false;
    ResetSlot(*slot);
    (*slot)->Attach(VariableValue);
    return true;
}

static void BuildEntry(int index) {
    cSoundEntry* entry = &SoundTable[index];
    char indexText[16];
    snprintf(indexText, sizeof(indexText), index < 10 ? "0%d" : "%d", index);
    char key[32];
    snprintf(key, sizeof(key), "Sound%s", indexText);
    SetSoundFile(entry, ReadTextKey("Sounds", key, SoundValue, sizeof(SoundValue)), indexText);

    snprintf(key, sizeof(key), "Lvar%s", indexText);
    BindControl(entry, key, indexText);
    if (BindOwnedSlot(&entry->volumeVar, "Volume_Variables", key)) {
        entry->volumeVar->Write(OldVolumeMode != 0 ? VolumeToPercent(entry->volume) : entry->volume);
    }
    BindOwnedSlot(&entry->panVar, "Pan_Variables", key);
    BindOwnedSlot(&entry->frequencyVar, "Frequency_Variables", key);

    entry->control.LookUp();
    if (!ConfigReloadInFlight) entry->control.Write(0);  // an edit loaded in flight leaves each command in place
    entry->playMode = 0;
    entry->started = 0;
    entry->loaded = 0;
    entry->pan = 0;
    entry->failed = 0;
}

static void BindGlobalCommands() {
    KeyRead read = ReadTextKey("Config", "GlobalCommands", SoundValue, sizeof(SoundValue));
    if (read == KeyTooLong) return;  // not registered
    SoundTable[SoundCount].control.Attach(read == KeyFits ? SoundValue : "KVZGlobals");
}

// [SECTION] Entry points -------------------------------------------------------

// Runs once the file is located and the tick has run the host step.
void LoadSoundConfig() {
    if (!ConfigLocated) return;
    int maxSounds = ReadMaxSounds();
    int errorFlag = ReadIntKey("ErrorFlag", -1);
    LiveReload = ReadIntKey("LiveReload", 0);
    AttachConfigVariables();
    OldVolumeMode = ReadIntKey("OldVolumeControl", 0);
    SlotOldVolumeControl.WriteNamed("Old Volume Control", OldVolumeMode);

    ReleaseSoundTable();  // before SoundCount changes: the release walks the old count
    SoundCount = ClampSoundCount(maxSounds);
    SoundTable = AllocateSoundTable(SoundCount);
    if (SoundTable == nullptr) {
        ParametersTaken = 0;
        EngineState = Disabled;
        MessageBoxA(nullptr, "No Memory Allocation\nXML Sounds Disabled", ModulePath, MB_ICONWARNING | MB_OK);
        return;
    }
    errorFlagValue = errorFlag >= 1 && errorFlag <= 99 ? -1 : errorFlag;
    ComputeConfigFolder();
    for (int i = SoundCount - 1; i >= 0; --i) BuildEntry(i);
    BindGlobalCommands();
}

void ClearConfigTexts() {
    CandidatePath[0] = 0;
    ConfigPath[0] = 0;
    ConfigFolder[0] = 0;
    MaxSoundsText[0] = 0;
    NameValue[0] = 0;
    SoundValue[0] = 0;
    VariableValue[0] = 0;
    TextBuffer[0] = 0;
}
