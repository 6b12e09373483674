// The sound configuration file: where it is (named by the gauge's parameter
// text, else the default beside the module) and the sound table, engine-wide
// variables and panel variables built from it. Owns the loader's state: the
// captured parameter text, the candidate and configuration paths and the
// buffers that key values are read into.
#include "config_loader.h"

#include <stdio.h>   // snprintf
#include <stdlib.h>  // strtod, strtol
#include <string.h>  // strchr, strnlen, memcpy

#include "../state/known_values.h"
#include "../state/module_globals.h"
#include "../state/sound_table.h"
#include "config_keys.h"

// [SECTION] State
// [SECTION] Locating the file
// [SECTION] Building the table
// [SECTION] Entry points

// [SECTION] State --------------------------------------------------------------

int ParametersTaken = 0;
int SoundCount = 100;
int errorFlagValue = -1;
int OldVolumeMode = 0;
int LastSoundResult = 0;
char ConfigPath[TEXT_SIZE] = "";
int LiveReload = 0;
char RecordFlightPath[TEXT_SIZE] = "";
int ConfigLoadCount = 0;

static char CapturedParameters[TEXT_SIZE] = "";  // survives ResetModule
static int CapturedTooLong = 0;                  // the captured text is cut: it names no file
static char CandidatePath[TEXT_SIZE] = "";
static char ConfigFolder[TEXT_SIZE] = "";  // ConfigPath without its file name
static char NameValue[CONFIG_NAME_SIZE] = "";
static char SoundValue[SOUND_VALUE_SIZE] = "";
static char VariableValue[SOUND_VALUE_SIZE] = "";
static char TextBuffer[MESSAGE_SIZE] = "";  // message texts and composed WAV paths

// '<' cannot appear in a Windows file name, so a name with the mark opens
// nothing and the sound's first use fails with the load report, which shows it.
const char TOO_LONG_MARK[] = "<path too long>";
const char DEFAULT_GLOBAL_COMMANDS[] = "KVZGlobals";

const ConfigName ConfigNames[ConfigVariableCount] = {
    {"VolumeVarIn", "kvz_xml_sound_volume_in"}, {"PanVarIn", "kvz_xml_sound_pan_in"},
    {"VolumeVarOut", "kvz_xml_sound_volume_out"}, {"PanVarOut", "kvz_xml_sound_pan_out"},
    {"VolumePlayed", "kvz_volume_played"},      {"PanPlayed", "kvz_pan_played"},
    {"LoopPlayed", "kvz_loop_played"},          {"LoopOut", "kvz_xml_sound_loop_out"},
};

// [SECTION] Locating the file --------------------------------------------------

static void CaptureParameters(const char* parameters) {
    CapturedTooLong = strnlen(parameters, TEXT_SIZE) >= TEXT_SIZE ? 1 : 0;
    lstrcpynA(CapturedParameters, parameters, TEXT_SIZE);
}

bool ComposeConfigCandidate(const char* s, char* out) {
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
    return length >= 0 && length < TEXT_SIZE;
}

// The candidate for the captured text, which names no file when it was cut.
static bool ComposeCandidate(char* out) { return ComposeConfigCandidate(CapturedParameters, out) && !CapturedTooLong; }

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
        KeyRead read = ReadConfigText(ConfigNames[i].key, NameValue, sizeof(NameValue));
        if (read == KeyTooLong) {
            ResetSlot(&ConfigVariables[i]);  // not registered
            continue;
        }
        ConfigVariables[i].Attach(read == KeyFits ? NameValue : ConfigNames[i].defaultName);
    }
}

// An optional sign and one to nine digits, the whole text: the common
// volume, read without the C library's number parsing, which a load of a
// thousand sounds would otherwise spend a good part of its time in.
static bool PlainNumber(const char* text, int* number) {
    bool negative = text[0] == '-';
    const char* digits = text[0] == '-' || text[0] == '+' ? text + 1 : text;
    int n = 0, count = 0;
    for (; digits[count] != 0; ++count) {
        if (count == 9 || digits[count] < '0' || digits[count] > '9') return false;
        n = n * 10 + (digits[count] - '0');
    }
    if (count == 0) return false;
    *number = negative ? -n : n;
    return true;
}

bool VolumeOfText(const char* text, int* volumeHundredthsDb) {
    int number;
    if (PlainNumber(text, &number)) {  // what strtod and strtol both read it as
        *volumeHundredthsDb = number <= 0 ? number : PercentToVolume(number);
        return number > 0;
    }
    double percent = strtod(text, nullptr);
    if (percent > 0.0) {
        *volumeHundredthsDb = PercentToVolume(percent);
        return true;
    }
    *volumeHundredthsDb = static_cast<int>(strtol(text, nullptr, 10));
    return false;
}

// A percentage switches the exchanged volumes to percentages.
static int VolumeFromText(const char* text) {
    int volumeHundredthsDb;
    if (!VolumeOfText(text, &volumeHundredthsDb)) return volumeHundredthsDb;
    OldVolumeMode = 1;
    SlotOldVolumeControl.Write(1);
    return volumeHundredthsDb;
}

// a, b and c one after the other in out (TEXT_SIZE bytes); false, and out
// untouched, when they do not fit. A load composes a path and a name for
// every sound, so this stays clear of the formatted printing.
static bool JoinText(char* out, const char* a, const char* b, const char* c) {
    size_t lengths[3] = {strlen(a), strlen(b), strlen(c)};
    if (lengths[0] + lengths[1] + lengths[2] >= TEXT_SIZE) return false;
    memcpy(out, a, lengths[0]);
    memcpy(out + lengths[0], b, lengths[1]);
    memcpy(out + lengths[0] + lengths[1], c, lengths[2] + 1);
    return true;
}

// The path of a sound's file part, in fileName; false when it does not fit.
static bool ComposeSoundPath(const char* filePart, char* fileName) {
    if ((filePart[0] == '/' || filePart[0] == '\\') && ModulePath[0] != 0) {
        return JoinText(fileName, ConfigFolder, filePart, "");
    }
    if (filePart[0] == '.' || strchr(filePart, ':') != nullptr) {
        return JoinText(fileName, filePart, "", "");  // relative to the current directory, or absolute
    }
    return JoinText(fileName, ConfigFolder, "\\", filePart);
}

// fileName and volume from the Sounds value V. V is split at its own first
// comma (file part before it, volume after it) and the path is composed from
// the file part, so that a comma in the INI file's folder does not cut the path.
static void SetSoundFile(cSoundEntry* entry, KeyRead read, const char* indexText) {
    entry->volume = 0;
    char* fileName = DetailsOf(*entry).fileName;
    if (read == KeyEmpty) {
        JoinText(fileName, "./Sound/kvz/kvz_xml_", indexText, ".wav");
        return;
    }
    if (read == KeyTooLong) {
        snprintf(fileName, TEXT_SIZE, "%s%s", TOO_LONG_MARK, SoundValue);
        return;
    }
    const char* comma = strchr(SoundValue, ',');
    size_t fileLength = comma != nullptr ? static_cast<size_t>(comma - SoundValue) : strlen(SoundValue);
    char filePart[SOUND_VALUE_SIZE];
    memcpy(filePart, SoundValue, fileLength);
    filePart[fileLength] = 0;
    if (!ComposeSoundPath(filePart, fileName)) snprintf(fileName, TEXT_SIZE, "%s%s", TOO_LONG_MARK, SoundValue);
    if (comma != nullptr) entry->volume = VolumeFromText(comma + 1);
}

static void BindControl(LVarSlot* control, int index, const char* indexText) {
    KeyRead read = ReadSoundKey(LVarsSection, index, VariableValue, sizeof(VariableValue));
    if (read == KeyFits) {
        control->Rename(VariableValue);
    } else if (read == KeyEmpty) {
        char name[TEXT_SIZE];
        JoinText(name, "kvz_xml_id_", indexText, "");
        control->Attach(name);
    }
    // A name too long is not registered: the sound then has no control variable.
}

// A slot for a continuous variable, in its place in the details. A name too
// long leaves the sound without that variable. The table is new and zeroed:
// its identifier is all that makes the place a new slot.
static bool BindOwnedSlot(LVarSlot** slot, LVarSlot* place, SoundSection section, int index) {
    if (ReadSoundKey(section, index, VariableValue, sizeof(VariableValue)) != KeyFits) return false;
    place->id = -1;
    place->Attach(VariableValue);
    *slot = place;
    return true;
}

// "RecordFlight": a path as the sounds' files are given (a value too long
// bears the mark, so that it opens nothing and its box shows it); empty, 0
// or missing: no flight is recorded. A recorded flight keeps what the module
// writes from here on: its table of known values opens before the first write.
static void TakeRecordFlight(int maxSounds) {
    RecordFlightPath[0] = 0;
    KeyRead read = ReadConfigText("RecordFlight", SoundValue, sizeof(SoundValue));
    if (read == KeyEmpty || (read == KeyFits && strcmp(SoundValue, "0") == 0)) {
        CloseKnownValues();
        return;
    }
    if (read == KeyTooLong || !ComposeSoundPath(SoundValue, RecordFlightPath)) {
        snprintf(RecordFlightPath, TEXT_SIZE, "%s%s", TOO_LONG_MARK, SoundValue);
    }
    OpenKnownValues(KNOWN_VARIABLES_PER_SOUND * (ClampSoundCount(maxSounds) + 1) + KNOWN_ENGINE_VARIABLES);
}

static void BuildEntry(int index) {
    cSoundEntry* entry = &SoundTable[index];
    cSoundDetails* details = &DetailsOf(*entry);
    char indexText[8];
    FormatIndexText(index, indexText);
    SetSoundFile(entry, ReadSoundKey(SoundsSection, index, SoundValue, sizeof(SoundValue)), indexText);

    BindControl(&details->control, index, indexText);
    if (BindOwnedSlot(&details->volumeVar, &details->volumeSlot, VolumeVariablesSection, index)) {
        details->volumeVar->Write(OldVolumeMode != 0 ? VolumeToPercent(entry->volume) : entry->volume);
    }
    BindOwnedSlot(&details->panVar, &details->panSlot, PanVariablesSection, index);
    BindOwnedSlot(&details->frequencyVar, &details->frequencySlot, FrequencyVariablesSection, index);

    details->control.LookUp();
    if (!ConfigReloadInFlight) details->control.Write(0);  // an edit loaded in flight leaves each command in place
    TakeSlotIdentifiers(*entry);
    entry->playMode = PLAY_NONE;
    entry->started = 0;
    entry->loaded = 0;
    entry->pan = 0;
    entry->failed = 0;
}

static void BindGlobalCommands() {
    KeyRead read = ReadConfigText("GlobalCommands", SoundValue, sizeof(SoundValue));
    if (read == KeyTooLong) return;  // not registered
    cSoundEntry& global = SoundTable[SoundCount];
    DetailsOf(global).control.Attach(read == KeyFits ? SoundValue : DEFAULT_GLOBAL_COMMANDS);
    TakeSlotIdentifiers(global);
}

// The engine-wide values and variables, then the table, each variable bound
// as its key is taken: the panel sees them bound in this order.
static void BuildFromConfig() {
    int maxSounds = ReadMaxSounds();
    int errorFlag = ReadIntKey("ErrorFlag", DEFAULT_ERROR_FLAG);
    LiveReload = ReadIntKey("LiveReload", DEFAULT_LIVE_RELOAD);
    ComputeConfigFolder();
    TakeRecordFlight(maxSounds);
    AttachConfigVariables();
    OldVolumeMode = ReadIntKey("OldVolumeControl", DEFAULT_OLD_VOLUME_CONTROL);
    SlotOldVolumeControl.WriteNamed("Old Volume Control", OldVolumeMode);

    ReleaseSoundTable();
    SoundCount = ClampSoundCount(maxSounds);
    if (!AllocateSoundTable(SoundCount)) {
        ParametersTaken = 0;
        EngineState = Disabled;
        MessageBoxA(nullptr, "No Memory Allocation\nXML Sounds Disabled", ModulePath, MB_ICONWARNING | MB_OK);
        return;
    }
    errorFlagValue = errorFlag >= 1 && errorFlag <= 99 ? DEFAULT_ERROR_FLAG : errorFlag;
    for (int i = SoundCount - 1; i >= 0; --i) BuildEntry(i);
    BindGlobalCommands();
}

// [SECTION] Entry points -------------------------------------------------------

// Runs once the file is located and the tick has run the host step.
void LoadSoundConfig() {
    if (!ConfigLocated) return;
    ++ConfigLoadCount;
    OpenConfigKeys();
    BuildFromConfig();
    CloseConfigKeys();
}

void ClearConfigTexts() {
    CandidatePath[0] = 0;
    ConfigPath[0] = 0;
    ConfigFolder[0] = 0;
    NameValue[0] = 0;
    SoundValue[0] = 0;
    VariableValue[0] = 0;
    TextBuffer[0] = 0;
}
