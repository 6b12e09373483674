// The sound configuration as the sound module takes it: the module's loader,
// linked in from its own sources, run here with no host function table (its
// variable calls then do nothing and its slots keep their names), and the
// table it built read in place. The module's state is set for each call and
// emptied after it; nothing is kept here.
#include "module_config.h"

#include <windows.h>

#include <string.h>  // strnlen, strncmp

#include "sound_module/config/config_keys.h"    // DEFAULT_SOUND_COUNT, MAX_SOUNDS_TEXT_SIZE
#include "sound_module/config/config_loader.h"  // LoadSoundConfig, its limits and defaults
#include "sound_module/config/host_info.h"      // RefreshFolders
#include "sound_module/state/module_globals.h"
#include "sound_module/state/sound_table.h"
#include "module_file.h"    // PathRefusal
#include "text_encoding.h"  // AnsiPath, FromAnsi: the module's paths are ANSI, panelhost's UTF-8
#include "whole_files.h"    // FileThere, FullPath

namespace panelhost {

namespace {

enum { RAW_VALUE_SIZE = 1024 };  // larger than any value the module reads

std::string Text(const char* text, size_t sizeBytes) { return std::string(text, strnlen(text, sizeBytes)); }

// A variable's name as the module bound it (ANSI), in UTF-8.
std::string SlotName(const LVarSlot* slot) { return slot != nullptr ? FromAnsi(Text(slot->name, LVAR_NAME_SIZE)) : ""; }


// The module's loader binds its variables through the host's function table;
// without one it only names them, and the run's host (its variables and
// records) is left as it was.
class WithoutHost {
public:
    WithoutHost() : saved_(ImportTable.panelsEntry.fnPtr) { ImportTable.panelsEntry.fnPtr = nullptr; }
    ~WithoutHost() { ImportTable.panelsEntry.fnPtr = saved_; }

private:
    PPANELS saved_;
};

TakenSound SoundOf(int index) {
    const cSoundEntry& entry = SoundTable[index];
    const cSoundDetails& details = DetailsOf(entry);
    TakenSound sound;
    sound.index = index;
    sound.key = SoundKeyOf(index);
    sound.variableKey = VariableKeyOf(index);
    sound.file = FromAnsi(Text(details.fileName, TEXT_SIZE));
    sound.refused = strncmp(details.fileName, TOO_LONG_MARK, strlen(TOO_LONG_MARK)) == 0;
    sound.volumeHundredthsDb = entry.volume;
    sound.control = SlotName(&details.control);
    const LVarSlot* variables[SOUND_VARIABLE_COUNT] = {details.volumeVar, details.panVar, details.frequencyVar};
    for (int v = 0; v < SOUND_VARIABLE_COUNT; ++v) sound.variables[v] = SlotName(variables[v]);
    return sound;
}

TakenConfig TableAsTaken() {
    TakenConfig taken;
    taken.soundCount = SoundCount;
    taken.errorFlag = errorFlagValue;
    taken.oldVolumeMode = OldVolumeMode;
    taken.liveReload = LiveReload;
    taken.recordFlight = Text(RecordFlightPath, TEXT_SIZE);
    for (int i = 0; i < ConfigVariableCount; ++i) {
        taken.names.push_back({ConfigNames[i].key, ConfigNames[i].defaultName, SlotName(&ConfigVariables[i])});
    }
    if (SoundTable == nullptr) return taken;  // no memory for the table
    for (int i = 0; i < SoundCount; ++i) taken.sounds.push_back(SoundOf(i));
    taken.globalCommands = SlotName(&DetailsOf(SoundTable[SoundCount]).control);
    return taken;
}

// Leaves the module's state as a fresh load of the library has it.
void EmptyModuleState() {
    ReleaseSoundTable();
    CloseKnownValues();  // what a "RecordFlight" in the file opened
    RecordFlightPath[0] = 0;
    ClearConfigTexts();
    ClearHostTexts();
    ConfigLocated = 0;
}

// The value as written in the file (ANSI, as the profile calls read it for the module), in UTF-8.
std::string RawSoundValue(const std::string& ansiIni, const std::string& key) {
    char value[RAW_VALUE_SIZE] = "";
    GetPrivateProfileStringA(SoundSectionName(SoundsSection), key.c_str(), "", value, sizeof(value), ansiIni.c_str());
    return FromAnsi(value);
}

ConfigRules RulesOfTheModule() {
    ConfigRules rules;
    rules.defaultSoundCount = DEFAULT_SOUND_COUNT;
    rules.maxSoundCount = MAX_SOUND_COUNT;
    rules.maxSoundsCharacters = MAX_SOUNDS_TEXT_SIZE - 1;
    rules.nameCharacters = CONFIG_NAME_SIZE - 1;
    rules.valueCharacters = SOUND_VALUE_SIZE - 1;
    rules.pathCharacters = TEXT_SIZE - 1;
    rules.defaultErrorFlag = DEFAULT_ERROR_FLAG;
    rules.defaultLiveReload = DEFAULT_LIVE_RELOAD;
    rules.defaultOldVolumeControl = DEFAULT_OLD_VOLUME_CONTROL;
    rules.defaultGlobalCommands = DEFAULT_GLOBAL_COMMANDS;
    rules.soundsSection = SoundSectionName(SoundsSection);
    rules.controlsSection = SoundSectionName(LVarsSection);
    const SoundSection variables[SOUND_VARIABLE_COUNT] = {VolumeVariablesSection, PanVariablesSection,
                                                          FrequencyVariablesSection};
    for (int v = 0; v < SOUND_VARIABLE_COUNT; ++v) rules.variableSections[v] = SoundSectionName(variables[v]);
    return rules;
}

}  // namespace

std::string FullPathOf(const std::string& path) { return FullPath(path); }

TakenConfig TakeConfig(const std::string& iniPath, const std::string& modulePath) {
    TakenConfig refused;
    std::string ini, module;
    refused.refusal = PathRefusal(iniPath);
    if (!refused.refusal.empty()) return refused;
    AnsiPath(iniPath, &ini);
    if (ini.size() >= TEXT_SIZE) return TakenConfig();  // the module finds no such file
    WithoutHost noHost;
    // The module always knows its own path; without one given (or one it
    // could not take), a name stands in for it: the loader only asks whether there is one.
    if (modulePath.empty() || !AnsiPath(modulePath, &module)) module = "kx4_sound.gau";
    lstrcpynA(ModulePath, module.c_str(), TEXT_SIZE);
    lstrcpynA(ConfigPath, ini.c_str(), TEXT_SIZE);
    ConfigLocated = 1;
    LoadSoundConfig();
    TakenConfig taken = TableAsTaken();
    EmptyModuleState();
    return taken;
}

const ConfigRules& ModuleConfigRules() {
    static const ConfigRules rules = RulesOfTheModule();
    return rules;
}

std::string SoundKeyOf(int index) {
    char key[16];
    ComposeSoundKey(SoundsSection, index, key);
    return key;
}

std::string VariableKeyOf(int index) {
    char key[16];
    ComposeSoundKey(LVarsSection, index, key);
    return key;
}

bool TakeVolume(const std::string& text, int* volume) { return VolumeOfText(text.c_str(), volume); }

ConfigSounds ReadConfigSounds(const std::string& iniPath) {
    ConfigSounds read;
    std::string ini = FullPathOf(iniPath), ansiIni;
    if (!FileThere(ini)) return read;
    TakenConfig taken = TakeConfig(ini, "");
    read.refusal = taken.refusal;
    if (!AnsiPath(ini, &ansiIni)) return read;
    read.ini = ini;
    read.errorFlag = taken.errorFlag;
    read.globalCommands = taken.globalCommands;
    for (const TakenSound& s : taken.sounds) {
        ConfigSound sound;
        sound.index = s.index;
        sound.key = s.key;
        sound.control = s.control;
        std::string written = RawSoundValue(ansiIni, s.key);
        sound.file = written.substr(0, written.find(','));
        sound.path = s.refused ? "" : FullPathOf(s.file);
        for (int v = 0; v < SOUND_VARIABLE_COUNT; ++v) sound.variables[v] = s.variables[v];
        read.sounds.push_back(sound);
    }
    return read;
}

std::vector<std::string> ConfigFiles(const std::string& iniPath) {
    std::string ini = FullPathOf(iniPath);
    std::vector<std::string> files = {ini};
    if (!FileThere(ini)) return files;
    for (const TakenSound& s : TakeConfig(ini, "").sounds) {
        if (!s.refused) files.push_back(FullPathOf(s.file));
    }
    return files;
}

namespace {

// The file the module would look for given `parameters`, and in `given` the
// text as the module takes it (in the ANSI code page, by its short name past
// it; here in UTF-8); false when the text or the composed path is longer than
// its buffers take, or the module can take no form of it (it then names no file).
bool ModuleCandidate(const std::string& parameters, const std::string& modulePath, std::string* candidate,
                     std::string* given = nullptr) {
    // Without a module, the current folder stands for the module's.
    std::string module, text;
    candidate->clear();
    if (!AnsiPath(FullPathOf(modulePath.empty() ? "kx4_sound.gau" : modulePath), &module)) return false;
    if (!AnsiPath(parameters, &text)) return false;
    lstrcpynA(ModulePath, module.c_str(), TEXT_SIZE);
    RefreshFolders();  // the module's folder and the simulator's (this program's), as the module takes them
    char composed[MESSAGE_SIZE] = "";
    bool fits = ComposeConfigCandidate(text.c_str(), composed) && text.size() < TEXT_SIZE;
    EmptyModuleState();
    *candidate = FromAnsi(composed);
    if (given != nullptr) *given = FromAnsi(text);
    return fits;
}

}  // namespace

bool ModuleTakesAsIs(const std::string& path, const std::string& modulePath, std::string* lookedFor) {
    std::string given;
    bool fits = ModuleCandidate(path, modulePath, lookedFor, &given);
    if (!fits) lookedFor->clear();
    return fits && *lookedFor == given;
}

std::string ConfigPathFromParameters(const std::string& parameters, const std::string& modulePath) {
    std::string candidate;
    ModuleCandidate(parameters, modulePath, &candidate);
    // "..\x" is from the current folder, which is this program's too.
    bool relative = parameters.compare(0, 2, "..") == 0;
    return relative ? FullPathOf(candidate) : candidate;
}

}  // namespace panelhost
