// `panelhost check`: what the module took of a configuration, each finding
// told from the file's own text beside it, then the WAV files, this
// machine's device and the module's preload. Owns nothing beyond one check.
#include "config_check.h"

#include <windows.h>

#include <stdio.h>   // fread
#include <stdlib.h>  // strtol, strtod
#include <string.h>  // strcmp, _stricmp, memcmp

#include "check_report.h"
#include "../closest_name.h"
#include "ini_text.h"
#include "../module_config.h"
#include "../module_file.h"     // ResolveModulePath, ModuleRefusal, PathRefusal
#include "../text_encoding.h"   // AnsiPath, FromAnsi, Widen
#include "../whole_files.h"     // FileThere
#include "module_preload.h"
#include "wave_check.h"

// [SECTION] The file's own text
// [SECTION] Sections and keys the module never reads
// [SECTION] Section "Config"
// [SECTION] The sounds
// [SECTION] WAV files, the device and the module
// [SECTION] Entry point

namespace panelhost {

namespace {

// [SECTION] The file's own text -----------------------------------------------------

enum { RAW_VALUE_SIZE = 1024 };  // larger than any value the module reads

const char CONFIG[] = "Config";
const char NOT_WRITTEN[] = "\x01";  // no key's value can be this

struct Written {
    bool present = false;
    std::string value;  // in UTF-8
    size_t bytes = 0;   // its length as the module reads it, in the ANSI code page
};

struct Check {
    std::string ini;
    std::string profileIni;      // the same in the ANSI code page, as the profile calls take it for the module
    IniText text;                // the file's lines, for what the module never reads
    const ConfigRules& rules = ModuleConfigRules();
    TakenConfig taken;
    CheckReport report;
    bool noSections = false;     // every key takes its default, which one finding says
    std::vector<bool> percent;   // by sound: its volume is written as a percentage

    Written Read(const std::string& section, const std::string& key) const {
        char value[RAW_VALUE_SIZE];
        GetPrivateProfileStringA(section.c_str(), key.c_str(), NOT_WRITTEN, value, sizeof(value), profileIni.c_str());
        if (strcmp(value, NOT_WRITTEN) == 0) return Written();
        return {true, FromAnsi(value), strlen(value)};
    }
    int ReadInt(const char* key, int byDefault) const {
        return static_cast<int>(GetPrivateProfileIntA(CONFIG, key, byDefault, profileIni.c_str()));
    }
};

std::string Shown(const std::string& value) {
    if (value.size() <= 60) return value;
    size_t cut = 57;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;  // a whole UTF-8 character
    return value.substr(0, cut) + "...";
}

std::string Number(int n) { return std::to_string(n); }

// "07" of "Sound07" or "Lvar07".
std::string IndexOf(const std::string& key) { return key.substr(key.find_first_of("0123456789")); }

// An optional sign, then digits and nothing else.
bool WholeNumber(const std::string& text) {
    size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

bool ReadsNoNumber(const std::string& text) {
    char* end = nullptr;
    strtod(text.c_str(), &end);
    return end == text.c_str();
}

// The value taken in full (a builder copies a name from here), the written
// one shortened.
void KeyLine(Check* c, const std::string& section, const std::string& key, const Written& w,
             const std::string& taken, const std::string& byDefault) {
    std::string how = w.present ? "written \"" + Shown(w.value) + "\"" : "missing";
    c->report.Line("key     [%s] %s = %s (%s; default %s)", section.c_str(), key.c_str(), taken.c_str(), how.c_str(),
                   byDefault.c_str());
}

// No section the module reads: every key takes its default, said once
// instead of a finding a key.
void CheckSections(Check* c) {
    char names[RAW_VALUE_SIZE] = "";
    DWORD length = GetPrivateProfileSectionNamesA(names, sizeof(names), c->profileIni.c_str());
    std::vector<std::string> own = {CONFIG, c->rules.soundsSection, c->rules.controlsSection};
    for (const std::string& section : c->rules.variableSections) own.push_back(section);
    for (const char* name = names; *name != 0; name += strlen(name) + 1) {
        for (const std::string& section : own) {
            if (_stricmp(name, section.c_str()) == 0) return;
        }
    }
    c->noSections = true;
    std::string what =
        length == 0 ? "the file has no sections at all" : "none of the file's sections is one the module reads";
    WIN32_FILE_ATTRIBUTE_DATA file;
    if (GetFileAttributesExW(Widen(c->ini).c_str(), GetFileExInfoStandard, &file) && file.nFileSizeLow == 0 &&
        file.nFileSizeHigh == 0) {
        what = "the file is empty (0 bytes)";
    }
    c->report.Add(false, "", "",
                  what + ": the module takes every default, listed above; write its [Config], [" +
                      c->rules.soundsSection + "] and [" + c->rules.controlsSection + "] sections");
}

// [SECTION] Sections and keys the module never reads --------------------------------

bool SameName(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

bool Among(const std::string& name, const std::vector<std::string>& names) {
    for (const std::string& known : names) {
        if (SameName(name, known)) return true;
    }
    return false;
}

std::vector<std::string> SectionsRead(const Check& c) {
    std::vector<std::string> sections = {CONFIG, c.rules.soundsSection, c.rules.controlsSection};
    for (const std::string& section : c.rules.variableSections) sections.push_back(section);
    return sections;
}

// The keys the module reads of a section: [Config]'s own, and one a sound in the others.
std::vector<std::string> KeysRead(const Check& c, const std::string& section) {
    std::vector<std::string> keys;
    if (SameName(section, CONFIG)) {
        keys = {"MaxSounds", "ErrorFlag"};
        for (const TakenName& name : c.taken.names) keys.push_back(name.key);
        keys.insert(keys.end(), {"LiveReload", "RecordFlight", "OldVolumeControl", "GlobalCommands"});
        return keys;
    }
    bool files = SameName(section, c.rules.soundsSection);
    for (const TakenSound& s : c.taken.sounds) keys.push_back(files ? s.key : s.variableKey);
    return keys;
}

std::string Listed(const std::vector<std::string>& names, const char* open, const char* close) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + (open + name + close);
    return list;
}

// "none of its 3 keys is", "its one key is not".
std::string NoneOfItsKeys(size_t count) {
    return count == 1 ? "its one key is not" : "none of its " + Number(static_cast<int>(count)) + " keys is";
}

// The keys of the sounds beyond MaxSounds, in the module's own form, up to the most it reads.
std::vector<std::string> KeysBeyondCount(const Check& c, const std::string& section) {
    std::vector<std::string> keys;
    if (SameName(section, CONFIG)) return keys;
    bool files = SameName(section, c.rules.soundsSection);
    for (int i = c.taken.soundCount; i < c.rules.maxSoundCount; ++i) keys.push_back(files ? SoundKeyOf(i) : VariableKeyOf(i));
    return keys;
}

// The index of a sound's key among those beyond MaxSounds; -1: not one of them.
int IndexBeyondCount(const Check& c, const std::vector<std::string>& beyond, const std::string& key) {
    for (size_t i = 0; i < beyond.size(); ++i) {
        if (SameName(key, beyond[i])) return c.taken.soundCount + static_cast<int>(i);
    }
    return -1;
}

// The section the module reads a key of this name in, when it is one of its
// keys written in the wrong section; empty: none. A sound's variable key is
// read in several sections: its control variable's is named.
std::string SectionReading(const Check& c, const std::string& key) {
    if (Among(key, KeysRead(c, CONFIG))) return CONFIG;
    std::vector<std::string> files = KeysRead(c, c.rules.soundsSection);
    std::vector<std::string> beyond = KeysBeyondCount(c, c.rules.soundsSection);
    if (Among(key, files) || Among(key, beyond)) return c.rules.soundsSection;
    std::vector<std::string> variables = KeysRead(c, c.rules.controlsSection);
    if (Among(key, variables) || Among(key, KeysBeyondCount(c, c.rules.controlsSection))) return c.rules.controlsSection;
    return "";
}

// A key of a section the module reads (`read`: the keys it reads there;
// `beyond`: the sounds' keys beyond MaxSounds).
void CheckUnreadKey(Check* c, const IniSection& section, const IniKey& key, const std::vector<std::string>& read,
                    const std::vector<std::string>& beyond) {
    bool known = Among(key.name, read);
    if (!key.first) {
        if (!known) return;  // said of its first
        c->report.AddAt(false, key.line, section.name, key.name,
                        "written again: the module takes the first (line " +
                            Number(c->text.KeyLine(section.name, key.name)) + ") and never reads this one");
        return;
    }
    if (known) return;
    std::string reads = "the module reads " + Number(c->taken.soundCount) + (c->taken.soundCount == 1 ? " sound" : " sounds") +
                        (read.empty() ? "" : " (" + read.front() + " to " + read.back() + ")");
    int index = IndexBeyondCount(*c, beyond, key.name);
    if (index >= 0) {
        c->report.AddAt(false, key.line, section.name, key.name,
                        "beyond MaxSounds: " + reads + "; set MaxSounds=" + Number(index + 1) + " to read this one");
        return;
    }
    std::string home = SectionReading(*c, key.name);
    if (!home.empty()) {
        c->report.AddAt(false, key.line, section.name, key.name,
                        "the module reads it in [" + home + "], not here; move it there");
        return;
    }
    // The key meant may lie beyond MaxSounds too: "Sound5" for Sound05 of a file of three sounds.
    std::vector<std::string> candidates = read;
    candidates.insert(candidates.end(), beyond.begin(), beyond.end());
    std::string meant = MeantName(key.name, candidates);
    std::string what = "the module never reads a key of this name";
    int meantIndex = IndexBeyondCount(*c, beyond, meant);
    if (meantIndex >= 0) {
        what += "; the closest is " + meant + ", beyond MaxSounds: " + reads + "; set MaxSounds=" +
                Number(meantIndex + 1) + " to read it";
    } else if (!meant.empty()) {
        what += "; the closest it reads is " + meant;
    }
    c->report.AddAt(false, key.line, section.name, key.name, what);
}

// Each section the file holds and each key in a section the module reads,
// the first of each name, as the profile API hands them to the module.
void CheckUnread(Check* c) {
    std::vector<std::string> own = SectionsRead(*c);
    for (const IniSection& section : c->text.sections) {
        std::string keys = NoneOfItsKeys(section.keys.size());
        if (section.line == 0) {
            for (const IniKey& key : section.keys) {
                c->report.AddAt(false, key.line, "", "",
                                key.name + ": before any section, the module never reads it; move it into its section");
            }
        } else if (!Among(section.name, own)) {
            std::string meant = MeantName(section.name, own);
            c->report.AddAt(false, section.line, section.name, "",
                            "the module reads no section of this name, so " + keys + " read; " +
                                (meant.empty() ? "the sections it reads are " + Listed(own, "[", "]")
                                               : "the closest it reads is [" + meant + "]"));
        } else if (!section.first) {
            c->report.AddAt(false, section.line, section.name, "",
                            "written again: the module reads the first [" + section.name + "] (line " +
                                Number(c->text.SectionLine(section.name)) + ") only, so " + keys +
                                " read; move " + (section.keys.size() == 1 ? "it" : "them") + " there");
        } else {
            std::vector<std::string> read = KeysRead(*c, section.name);
            std::vector<std::string> beyond = KeysBeyondCount(*c, section.name);
            for (const IniKey& key : section.keys) CheckUnreadKey(c, section, key, read, beyond);
        }
    }
}

// A UTF-8 byte-order mark, as Notepad writes one: Wine's profile API skips
// it, Windows' reads it as part of the first line, so on Windows the module
// does not find the section that line opens (and a run under Wine does not
// show it).
void CheckByteOrderMark(Check* c) {
    char head[256] = "";
    FILE* file = OpenFile(c->ini, "rb");
    if (file == nullptr) return;
    size_t read = fread(head, 1, sizeof(head) - 1, file);
    fclose(file);
    if (read < 3 || memcmp(head, "\xEF\xBB\xBF", 3) != 0) return;
    std::string line(head + 3, read - 3);
    line = line.substr(0, line.find_first_of("\r\n"));
    size_t open = line.find_first_not_of(" \t");
    size_t close = line.find(']');
    const std::string save = "save the file without it (Notepad: Save As, Encoding ANSI or UTF-8, not UTF-8 with BOM)";
    if (open == std::string::npos || line[open] != '[' || close == std::string::npos) {
        c->report.AddAt(false, 1, "", "",
                        "line 1 begins with a UTF-8 byte-order mark, which Windows' profile API reads as part of "
                        "that line (harmless while it opens no section); " + save);
        return;
    }
    std::string section = line.substr(open + 1, close - open - 1);
    c->report.AddAt(true, 1, section, "",
                    "line 1 begins with a UTF-8 byte-order mark: Windows' profile API, which the module reads the "
                    "file through, takes it as part of that line, so on Windows the module does not find [" + section +
                        "] and takes the defaults of its keys (Wine skips the mark: a run here does not show it); " + save);
}

// [SECTION] Section "Config" ---------------------------------------------------------

void CheckMaxSounds(Check* c) {
    Written w = c->Read(CONFIG, "MaxSounds");
    int taken = c->taken.soundCount;
    KeyLine(c, CONFIG, "MaxSounds", w, Number(taken), Number(c->rules.defaultSoundCount));
    if (!w.present) return;
    std::string takes = "the module takes " + Number(taken);
    std::string what;
    if (w.value.empty()) {
        what = "empty: " + takes + ", no sounds at all; give the number of sounds or remove the key";
    } else if (static_cast<int>(w.bytes) > c->rules.maxSoundsCharacters) {
        what = "only the first " + Number(c->rules.maxSoundsCharacters) + " characters count: " + takes +
               "; write at most " + Number(c->rules.maxSoundCount);
    } else if (!WholeNumber(w.value)) {
        what = "not a whole number: " + takes + "; write the number of sounds";
    } else if (strtol(w.value.c_str(), nullptr, 10) > c->rules.maxSoundCount) {
        what = "more than " + Number(c->rules.maxSoundCount) + ": " + takes;
    } else if (strtol(w.value.c_str(), nullptr, 10) < 0) {
        what = "negative: " + takes + " sound";
    }
    if (!what.empty()) c->report.Add(false, CONFIG, "MaxSounds", what);
}

void CheckErrorFlag(Check* c) {
    Written w = c->Read(CONFIG, "ErrorFlag");
    int taken = c->taken.errorFlag;
    KeyLine(c, CONFIG, "ErrorFlag", w, Number(taken), Number(c->rules.defaultErrorFlag));
    if (!w.present) return;
    if (ReadsNoNumber(w.value)) {
        c->report.Add(false, CONFIG, "ErrorFlag",
                      "not a number: the module takes " + Number(taken) + "; write a number outside 1 to 99");
    } else if (c->ReadInt("ErrorFlag", c->rules.defaultErrorFlag) != taken) {
        c->report.Add(false, CONFIG, "ErrorFlag",
                      "1 to 99 would look like a play state: the module takes " + Number(taken) +
                          "; use -1, 0 or 100 and up");
    }
}

// Meant for building the aircraft: a released one should not watch its files.
void CheckLiveReload(Check* c) {
    int taken = c->taken.liveReload;
    KeyLine(c, CONFIG, "LiveReload", c->Read(CONFIG, "LiveReload"), Number(taken), Number(c->rules.defaultLiveReload));
    if (taken == 0) return;
    c->report.Add(false, CONFIG, "LiveReload",
                  "on: the module watches this file and its WAV files in flight and loads an edit; "
                  "set 0 (or remove the key) in a released aircraft");
}

// Meant for building the aircraft too: a released one should write no file.
void CheckRecordFlight(Check* c) {
    const std::string& file = c->taken.recordFlight;
    KeyLine(c, CONFIG, "RecordFlight", c->Read(CONFIG, "RecordFlight"), file.empty() ? "(none)" : file, "none");
    if (file.empty()) return;
    c->report.Add(false, CONFIG, "RecordFlight",
                  "on: the module records every flight in " + file +
                      "; remove the key (or write 0) in a released aircraft");
}

// A name the module took, or none when it did not fit: too long a name is
// not registered at all.
void CheckName(Check* c, const std::string& section, const std::string& key, const std::string& taken,
               const std::string& byDefault, int limit, int sound = -1) {
    Written w = c->Read(section, key);
    if (sound < 0) {
        KeyLine(c, section, key, w, taken.empty() ? "(none)" : taken, byDefault.empty() ? "none" : byDefault);
    }
    if (!w.present || w.value.empty() || !taken.empty()) return;
    c->report.Add(true, section, key,
                  "longer than " + Number(limit) + " characters: the module binds no variable; shorten it");
}

void CheckConfigSection(Check* c) {
    CheckMaxSounds(c);
    CheckErrorFlag(c);
    for (const TakenName& name : c->taken.names) {
        CheckName(c, CONFIG, name.key, name.taken, name.defaultName, c->rules.nameCharacters);
    }
    CheckLiveReload(c);
    CheckRecordFlight(c);
    KeyLine(c, CONFIG, "OldVolumeControl", c->Read(CONFIG, "OldVolumeControl"), Number(c->taken.oldVolumeMode),
            Number(c->rules.defaultOldVolumeControl));
    CheckName(c, CONFIG, "GlobalCommands", c->taken.globalCommands, c->rules.defaultGlobalCommands,
              c->rules.valueCharacters);
}

// [SECTION] The sounds ----------------------------------------------------------------

void CheckVolume(Check* c, const TakenSound& s, const std::string& text) {
    int volumeHundredthsDb = 0;
    bool percent = TakeVolume(text, &volumeHundredthsDb);
    c->percent[s.index] = percent;
    const std::string& section = c->rules.soundsSection;
    if (percent && strtod(text.c_str(), nullptr) > 100) {
        c->report.Add(false, section, s.key, "a percentage above 100 counts as 100");
    } else if (!percent && ReadsNoNumber(text)) {
        c->report.Add(false, section, s.key,
                      "the volume is not a number: the module plays it at " + Number(s.volumeHundredthsDb) + " (full level)");
    } else if (s.volumeHundredthsDb < -10000) {
        c->report.Add(false, section, s.key, "a volume below -10000 is silence (-10000); write -10000 to 0");
    }
}

void CheckSoundFile(Check* c, const TakenSound& s) {
    Written w = c->Read(c->rules.soundsSection, s.key);
    const std::string& section = c->rules.soundsSection;
    if (!w.present || w.value.empty()) {
        if (!c->noSections) {
            c->report.Add(false, section, s.key, "missing: the module plays " + s.file + "; name the sound's file");
        }
        return;
    }
    if (s.refused && static_cast<int>(w.bytes) > c->rules.valueCharacters) {
        c->report.Add(true, section, s.key,
                      "longer than " + Number(c->rules.valueCharacters) +
                          " characters: the module refuses the sound; shorten it", s.index);
    } else if (s.refused) {
        c->report.Add(true, section, s.key,
                      "the path is longer than " + Number(c->rules.pathCharacters) +
                          " characters: the module refuses the sound; move the files", s.index);
    }
    size_t comma = w.value.find(',');
    if (comma != std::string::npos) CheckVolume(c, s, w.value.substr(comma + 1));
}

void CheckSoundVariables(Check* c, const TakenSound& s) {
    const std::string& lvars = c->rules.controlsSection;
    CheckName(c, lvars, s.variableKey, s.control, "", c->rules.valueCharacters, s.index);
    Written control = c->Read(lvars, s.variableKey);
    if (!s.control.empty() && (!control.present || control.value.empty()) && !c->noSections) {
        c->report.Add(false, lvars, s.variableKey,
                      "no control variable: the module makes up " + s.control + "; name one in [" + lvars + "] " +
                          s.variableKey);
    }
    for (int v = 0; v < SOUND_VARIABLE_COUNT; ++v) {
        CheckName(c, c->rules.variableSections[v], s.variableKey, s.variables[v], "", c->rules.valueCharacters,
                  s.index);
    }
}

void ListSound(Check* c, const TakenSound& s) {
    std::string volume = Number(s.volumeHundredthsDb) + (c->percent[s.index] ? " (a percentage)" : "");
    const char* const kinds[SOUND_VARIABLE_COUNT] = {", volume ", ", pan ", ", rate "};
    std::string variables;
    for (int v = 0; v < SOUND_VARIABLE_COUNT; ++v) {
        if (!s.variables[v].empty()) variables += kinds[v] + s.variables[v];
    }
    c->report.Line("sound   %s: %s, volume %s, control %s%s", IndexOf(s.key).c_str(),
                   s.refused ? "(refused)" : s.file.c_str(), volume.c_str(),
                   s.control.empty() ? "(none)" : s.control.c_str(), variables.c_str());
}

void CrossChecks(Check* c) {
    const std::vector<TakenSound>& sounds = c->taken.sounds;
    bool percentWritten = c->ReadInt("OldVolumeControl", c->rules.defaultOldVolumeControl) == 0;
    for (const TakenSound& s : sounds) {
        if (!c->percent[s.index] || !percentWritten) continue;
        c->report.Add(false, c->rules.soundsSection, s.key,
                      "a percentage switches the whole file to percentage mode: every volume variable and "
                      "VolumeVarIn/Out/Played then carry 0 to 100; write hundredths of a dB (-10000 to 0) "
                      "or set OldVolumeControl=1");
    }
    for (size_t a = 0; a < sounds.size(); ++a) {
        for (size_t b = a + 1; b < sounds.size(); ++b) {
            const TakenSound& x = sounds[a];
            const TakenSound& y = sounds[b];
            if (!x.control.empty() && _stricmp(x.control.c_str(), y.control.c_str()) == 0) {
                c->report.Add(true, c->rules.controlsSection, y.variableKey,
                              "sounds " + IndexOf(x.key) + " and " + IndexOf(y.key) + " share the control variable " +
                                  y.control + ": both take every command; give each its own");
            }
            if (!x.refused && !y.refused && _stricmp(x.file.c_str(), y.file.c_str()) == 0) {
                c->report.Add(false, c->rules.soundsSection, y.key,
                              "shares its file with " + x.key + ": they are one sound, stopping one stops the "
                              "other; copy the file under another name to play them apart");
            }
        }
    }
}

// [SECTION] WAV files, the device and the module ----------------------------------------

// One WAV file, however many sounds play it.
struct WaveFile {
    std::string path;
    std::vector<const TakenSound*> sounds;
    WaveCheck wave;
    HRESULT device = S_FALSE;  // what this machine's DirectSound answered; S_FALSE: not asked
};

std::vector<WaveFile> CheckWaves(Check* c) {
    std::vector<WaveFile> files;
    for (const TakenSound& s : c->taken.sounds) {
        if (s.refused) continue;
        WaveFile* file = nullptr;
        for (WaveFile& known : files) {
            if (_stricmp(known.path.c_str(), s.file.c_str()) == 0) file = &known;
        }
        if (file == nullptr) {
            files.push_back({s.file, {}, CheckWave(s.file)});
            file = &files.back();
            if (!file->wave.listing.empty()) {
                c->report.Line("wav     %s: %s", s.file.c_str(), file->wave.listing.c_str());
            }
            if (!file->wave.warning.empty()) c->report.Add(false, c->rules.soundsSection, s.key, file->wave.warning);
        }
        file->sounds.push_back(&s);
        if (!file->wave.error.empty()) c->report.Add(true, c->rules.soundsSection, s.key, file->wave.error, s.index);
    }
    return files;
}

std::string SoundKeys(const WaveFile& file) {
    std::string keys;
    for (const TakenSound* s : file.sounds) keys += (keys.empty() ? "" : ", ") + s->key;
    return keys;
}

// Every file DirectSound's rules take offered to this machine's device;
// the line says what was offered and what came of it, file by file where
// the answers differ.
void TryOnDevice(Check* c, CheckDevice* device, std::vector<WaveFile>* files) {
    int offered = 0, taken = 0;
    std::string notOffered;
    for (WaveFile& file : *files) {
        if (!file.wave.playable) {
            notOffered += (notOffered.empty() ? "" : ", ") + SoundKeys(file);
            continue;
        }
        ++offered;
        file.device = device->TryBuffer(file.path);
        taken += file.device == DS_OK ? 1 : 0;
    }
    if (offered == 0) {
        c->report.Line("device  tried: no file for this machine's DirectSound to take");
    } else if (taken == offered) {
        c->report.Line("device  tried: this machine's DirectSound took every file offered (%d)", offered);
    } else {
        c->report.Line("device  tried: this machine's DirectSound took %d of the %d files offered", taken, offered);
    }
    for (const WaveFile& file : *files) {
        if (file.device == DS_OK || file.device == S_FALSE) continue;
        c->report.Line("device    refused (%s): %s, %s", CodeText(file.device).c_str(), SoundKeys(file).c_str(),
                       file.path.c_str());
        c->report.Add(true, c->rules.soundsSection, file.sounds[0]->key,
                      "this machine's DirectSound refuses the format (" + CodeText(file.device) +
                          "); save it as 16-bit PCM");
    }
    if (!notOffered.empty()) c->report.Line("device    not offered, refused above: %s", notOffered.c_str());
}

enum { ERROR_MODULE_NOT_FOUND_CODE = 126 };  // LoadLibrary: the file, or a DLL it imports, is not there

// Why Windows did not load the module, in its own words and ours.
std::string LoadFailure(const Preload& preload) {
    if (preload.loadCode == 0) return preload.error;
    std::string words = SystemMessage(preload.loadCode);
    std::string text = "Windows cannot load it" + (words.empty() ? "" : ": \"" + words + "\"") + " (error " +
                       Number(static_cast<int>(preload.loadCode));
    if (preload.loadCode == ERROR_MODULE_NOT_FOUND_CODE) text += ": the file, or a DLL it needs, is missing";
    return text + ")";
}

void PreloadInModule(Check* c, const std::string& modulePath) {
    Preload preload = PreloadSounds(modulePath, c->ini, c->taken.sounds);
    if (!preload.error.empty()) {
        c->report.Line("module  %s: not tried: it did not load (the finding below says why)", modulePath.c_str());
        c->report.AddModule(true, modulePath, LoadFailure(preload));
        return;
    }
    for (const std::string& box : preload.moduleBoxes) {
        c->report.AddModule(true, modulePath, "the module shows \"" + OneLine(box) + "\"");
    }
    std::string notLoaded;
    for (size_t i = 0; i < preload.sounds.size(); ++i) {
        const TakenSound& s = c->taken.sounds[i];
        c->report.AddBoxes(s.index, s.key, preload.sounds[i].boxes);
        if (preload.sounds[i].loaded) continue;
        notLoaded += (notLoaded.empty() ? "; not " : ", ") + s.key;
        if (!preload.sounds[i].asked) notLoaded += " (no control variable)";
    }
    c->report.Line("module  %s: %d of %d sounds preloaded, on the host's rendered DirectSound as a run plays them%s",
                   modulePath.c_str(), preload.loadedCount, static_cast<int>(preload.sounds.size()),
                   notLoaded.c_str());
}

}  // namespace

// [SECTION] Entry point ----------------------------------------------------------------

// A module named without a folder is looked for as a run looks for one: beside
// panelhost, then in the current folder. Empty, and a finding, when it cannot run here.
std::string ModuleToTry(Check* c, const std::string& named) {
    if (named.empty()) return "";
    std::string resolved = ResolveModulePath(named, "");
    std::string refusal = ModuleRefusal(named, resolved, "");
    if (refusal.empty()) return FullPathOf(resolved);
    c->report.AddModule(true, named, refusal);
    return "";
}

ConfigCheck CheckSoundConfig(const std::string& modulePath, const std::string& iniPath, const CheckOptions& options) {
    Check c;
    c.ini = FullPathOf(iniPath);
    c.text = ReadIniText(c.ini);
    c.report.SetIni(iniPath, c.text);
    c.report.Line("config  %s", c.ini.c_str());
    ConfigCheck result;
    if (!FileThere(c.ini)) {
        c.report.AddMissingIni("no such file: the module shows \"Config File Not Found\" and uses its default; "
                               "correct the gauge's parameter text");
    } else if (!AnsiPath(c.ini, &c.profileIni)) {
        c.report.AddMissingIni(PathRefusal(c.ini));
    } else {
        std::string module = ModuleToTry(&c, modulePath);
        c.taken = TakeConfig(c.ini, module);
        c.percent.assign(c.taken.sounds.size(), false);
        CheckSections(&c);
        CheckByteOrderMark(&c);
        CheckUnread(&c);
        CheckConfigSection(&c);
        for (const TakenSound& s : c.taken.sounds) {
            CheckSoundFile(&c, s);
            CheckSoundVariables(&c, s);
        }
        for (const TakenSound& s : c.taken.sounds) ListSound(&c, s);
        CrossChecks(&c);
        std::vector<WaveFile> files = CheckWaves(&c);
        CheckDevice device;
        std::string why = "not asked to";
        result.deviceTried = options.tryDevice && device.Open(&why);
        if (result.deviceTried) {
            TryOnDevice(&c, &device, &files);
        } else {
            c.report.Line("device  not tried: %s; no other finding depends on it", why.c_str());
        }
        device.Close();
        if (!module.empty()) {
            PreloadInModule(&c, module);
        } else if (modulePath.empty()) {
            c.report.Line("module  not tried: no module to preload the sounds "
                          "(panelhost check MODULE INI names one)");
        } else {
            c.report.Line("module  not tried: %s cannot run here (the finding below says why)", modulePath.c_str());
        }
    }
    result.report = c.report.Text();
    result.problems = c.report.Errors();
    result.warnings = c.report.Warnings();
    return result;
}

}  // namespace panelhost
