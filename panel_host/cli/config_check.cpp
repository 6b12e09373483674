// `panelhost check`: a sound configuration read key by key as the sound
// module reads it, its WAV files opened with the module's own reader, and
// the findings, one a line. Owns nothing beyond one check's record.
#include "config_check.h"

#include <windows.h>
#include <dsound.h>  // DirectSoundCreate, the secondary buffer the module makes

#include <stdarg.h>  // va_list
#include <stdio.h>   // snprintf, vsnprintf
#include <stdlib.h>  // strtol, strtod
#include <string.h>  // _stricmp

#include "../render/directsound_rules.h"  // what DirectSound refuses
#include "../gauge_host/panel_host.h"
#include "../simconnect/simconnect_server.h"  // the module binds panelhost's SimConnect
#include "wave_reader.h"  // the module's own reader

// [SECTION] Limits the module reads with
// [SECTION] Reading the configuration
// [SECTION] WAV files
// [SECTION] Device part
// [SECTION] Entry points

namespace panelhost {

namespace {

// [SECTION] Limits the module reads with ------------------------------------------

enum {
    // GetPrivateProfileStringA cuts a value to fit the buffer, so Read returns at most 1023
    // characters. Line and Finding size their buffers with the same constant and cut their text at
    // the same length.
    VALUE_SIZE = 1024,           // larger than any value the module reads
    MAX_SOUNDS_CHARACTERS = 4,   // "MaxSounds" is read cut to 4 characters
    MAX_SOUND_COUNT = 1000,
    CONFIG_NAME_CHARACTERS = 129,  // the engine-wide variable names
    SOUND_KEY_CHARACTERS = 127,  // the sounds' keys and "GlobalCommands"
    PATH_CHARACTERS = 259,       // a sound's composed path
    PRELOAD_COMMAND = 12,
    // The sum of four DirectSound flags: 0x80 volume control, 0x40 pan control, 0x20 frequency
    // control and 0x08 software location.
    SECONDARY_FLAGS = 0xE8,      // volume, pan, frequency, software: the module's buffers
};

// Passed as the default when a key is read, so an absent key comes back as this text while a key
// written with nothing after the equals sign comes back empty. Several findings depend on that
// difference, for example MaxSounds: absent gives 10 sounds, empty gives none.
const char MISSING[] = "\x01missing";

struct NameKey {
    const char* key;
    const char* defaultName;
};
const NameKey CONFIG_NAMES[] = {
    {"VolumeVarIn", "kvz_xml_sound_volume_in"}, {"PanVarIn", "kvz_xml_sound_pan_in"},
    {"VolumeVarOut", "kvz_xml_sound_volume_out"}, {"PanVarOut", "kvz_xml_sound_pan_out"},
    {"VolumePlayed", "kvz_volume_played"},      {"PanPlayed", "kvz_pan_played"},
    {"LoopPlayed", "kvz_loop_played"},          {"LoopOut", "kvz_xml_sound_loop_out"},
};
// The order is fixed: ReadSound fills Sound::variables by position in this array, and ListSound
// prints positions 0, 1 and 2 as volume, pan and rate.
const char* const VARIABLE_SECTIONS[] = {"Volume_Variables", "Pan_Variables", "Frequency_Variables"};

// Pads to two digits and no further: 5 gives "05", 12 gives "12" and 100 gives "100". The keys
// SoundNN and LvarNN and the made-up file and variable names are built from it, so a change here
// changes which keys are read.
std::string IndexText(int i) {
    char text[16];
    snprintf(text, sizeof(text), i < 10 ? "0%d" : "%d", i);
    return text;
}

// A message box may span several lines, but a finding has to stay on one, so each newline becomes
// a bar.
std::string OneLine(std::string text) {
    for (char& c : text) c = c == '\n' ? '|' : c;
    return text;
}

// Keeps up to 60 characters as they are. A longer value becomes its first 57 plus three dots,
// again 60. This is for display only; the length checks use the full value.
std::string Shown(const std::string& value) { return value.size() > 60 ? value.substr(0, 57) + "..." : value; }

// [SECTION] Reading the configuration ----------------------------------------------

struct Sound {
    // The index as the INI counts it, from 0. It stays with the record so that findings can name
    // the matching Lvar key.
    int index = 0;
    std::string key;        // "Sound00"
    std::string written;    // the Sounds value as written (MISSING)
    std::string path;       // resolved; empty when refused
    // Hundredths of a decibel, 0 being full level. A percentage is already converted when it is
    // stored here, and `percent` remembers that it was written as one.
    int volume = 0;
    bool percent = false;
    // ReadSound supplies a made-up name when the key is absent or empty, so this is empty only
    // when the written name was too long to register.
    std::string control;    // empty: none registered
    std::string variables[3];  // volume, pan, playback-rate variables (empty: none)
};

// The state of one check. `ini` and `folder` must be set before anything is read, and the
// configuration section must be read before the sounds, because it sets soundCount. Report lines
// go straight into result.report, while findings wait in their own list so that the caller can
// print them together after the listing.
struct Checker {
    std::string ini;
    std::string folder;  // the INI file's folder
    ConfigCheck result;
    std::vector<std::string> findings;
    // The starting values of these three are the ones taken when the keys are absent: ten sounds,
    // old volume control off, error flag -1.
    int soundCount = 10;
    int oldVolumeMode = 0;
    int errorFlag = -1;
    std::vector<Sound> sounds;

    // Asks Windows again on each call; nothing is cached. A key or section that does not exist
    // yields MISSING, so callers must compare with it before using the text as a value.
    std::string Read(const char* section, const std::string& key) {
        char value[VALUE_SIZE];
        GetPrivateProfileStringA(section, key.c_str(), MISSING, value, sizeof(value), ini.c_str());
        return value;
    }

    // Takes a printf format, so text that comes from the INI or from a file name must be passed as
    // an argument to "%s". A percent sign in it would otherwise be read as a conversion.
    void Line(const char* format, ...) {
        char line[VALUE_SIZE];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        result.report += line;
        result.report += "\n";
    }

    // One finding: "error   [Section] Key: what; what to do".
    void Finding(bool error, const char* section, const std::string& key, const std::string& what) {
        char line[VALUE_SIZE];
        snprintf(line, sizeof(line), "%-7s [%s] %s: %s", error ? "error" : "warning", section, key.c_str(),
                 what.c_str());
        findings.push_back(line);
        // The conditional picks which counter to increment, so problems and warnings stay in step
        // with the findings list.
        ++(error ? result.problems : result.warnings);
    }

    // Reports both what the file says and what is taken from it, since the two differ for cut,
    // clamped or refused values. For example, MaxSounds written "12000" is listed as 1000.
    void Key(const char* section, const std::string& key, const std::string& written, const std::string& taken,
             const std::string& byDefault) {
        std::string how = written == MISSING ? "missing" : "written \"" + Shown(written) + "\"";
        Line("key     [%s] %s = %s (%s; default %s)", section, key.c_str(), Shown(taken).c_str(), how.c_str(),
             byDefault.c_str());
    }

    void ReadMaxSounds() {
        std::string value = Read("Config", "MaxSounds");
        if (value == MISSING) {
            soundCount = 10;
            Key("Config", "MaxSounds", value, "10", "10");
            return;
        }
        // The number is parsed from the first four characters only, and the clamping below works
        // on that result. "12000" becomes "1200", which gives 1200 and is then limited to 1000, so
        // it earns two warnings. "250" passes through unchanged.
        std::string read = value.substr(0, MAX_SOUNDS_CHARACTERS);
        char* end = nullptr;
        long count = strtol(read.c_str(), &end, 10);
        // The empty case comes first because strtol would also convert nothing there, and the "not
        // a whole number" message would hide the real effect, which is a count of 0.
        if (value.empty()) {
            Finding(false, "Config", "MaxSounds", "empty: no sounds at all; give the number of sounds or remove the key");
        } else if (read != value) {
            Finding(false, "Config", "MaxSounds",
                    "only the first 4 characters count (" + std::to_string(count) + "); write at most 1000");
        } else if (end == read.c_str() || *end != 0) {
            // Reached for text such as "abc", read as 0, or "12a", read as 12: strtol stops at the
            // first character that is not a digit.
            Finding(false, "Config", "MaxSounds",
                    "not a whole number, read as " + std::to_string(count) + "; write the number of sounds");
        }
        soundCount = static_cast<int>(count);
        if (count > MAX_SOUND_COUNT) {
            Finding(false, "Config", "MaxSounds", "more than 1000: the module takes 1000");
            soundCount = MAX_SOUND_COUNT;
        } else if (count < 0) {
            // Only a negative count is raised to 1. A count of 0 is kept and means that no sound
            // is read.
            Finding(false, "Config", "MaxSounds", "negative: the module takes 1 sound");
            soundCount = 1;
        }
        Key("Config", "MaxSounds", value, std::to_string(soundCount), "10");
    }

    void ReadErrorFlag() {
        std::string value = Read("Config", "ErrorFlag");
        // The function returns an unsigned value, so the cast is what turns the default of -1 back
        // into a negative number.
        int flag = static_cast<int>(GetPrivateProfileIntA("Config", "ErrorFlag", -1, ini.c_str()));
        char* end = nullptr;
        // Parsed a second time only to see whether there is a number at all. GetPrivateProfileIntA
        // returns 0 for text without digits, which looks the same as a written 0, whereas strtol
        // leaves `end` at the start when nothing was converted.
        if (value != MISSING) strtol(value.c_str(), &end, 10);
        if (value != MISSING && end == value.c_str()) {
            Finding(false, "Config", "ErrorFlag", "not a number: the module takes 0; write a number outside 1 to 99");
        }
        // Runs after the parse, so the value listed and stored is the one in effect: 50 is
        // reported and then kept as -1.
        if (flag >= 1 && flag <= 99) {
            Finding(false, "Config", "ErrorFlag",
                    "1 to 99 would look like a play state: the module takes -1; use -1, 0 or 100 and up");
            flag = -1;
        }
        Key("Config", "ErrorFlag", value, std::to_string(flag), "-1");
        errorFlag = flag;
    }

    // Meant for building the aircraft: a released one should not watch its files.
    void ReadLiveReload() {
        std::string value = Read("Config", "LiveReload");
        int live = static_cast<int>(GetPrivateProfileIntA("Config", "LiveReload", 0, ini.c_str()));
        Key("Config", "LiveReload", value, std::to_string(live), "0");
        if (live != 0) {
            Finding(false, "Config", "LiveReload",
                    "on: the module watches this file and its WAV files in flight and loads an edit; "
                    "set 0 (or remove the key) in a released aircraft");
        }
    }

    // A name key: too long a name is not registered at all.
    std::string ReadName(const char* section, const std::string& key, size_t limit, const std::string& byDefault,
                         bool list) {
        // An absent name and an empty one both fall back to the default. A name longer than
        // `limit` becomes empty instead, not cut and not defaulted. `list` is false for the
        // per-sound names because ListSound shows those on the sound's own line.
        std::string value = Read(section, key);
        std::string taken = value == MISSING || value.empty() ? byDefault : value;
        if (value != MISSING && value.size() > limit) {
            Finding(true, section, key,
                    "longer than " + std::to_string(limit) + " characters: the module binds no variable; shorten it");
            taken = "";
        }
        if (list) Key(section, key, value, taken.empty() ? "(none)" : taken, byDefault.empty() ? "none" : byDefault);
        return taken;
    }

    void ReadConfigSection() {
        ReadMaxSounds();
        ReadErrorFlag();
        for (const NameKey& name : CONFIG_NAMES) {
            // The returned name is not needed here; the call is made for the listing and for the
            // length finding.
            ReadName("Config", name.key, CONFIG_NAME_CHARACTERS, name.defaultName, true);
        }
        ReadLiveReload();
        std::string old = Read("Config", "OldVolumeControl");
        // Kept for CrossChecks, which warns about percentages only while this is 0.
        oldVolumeMode = static_cast<int>(GetPrivateProfileIntA("Config", "OldVolumeControl", 0, ini.c_str()));
        Key("Config", "OldVolumeControl", old, std::to_string(oldVolumeMode), "0");
        ReadName("Config", "GlobalCommands", SOUND_KEY_CHARACTERS, "KVZGlobals", true);
    }

    // The module composes the path from the part before the first comma.
    std::string ComposePath(const std::string& filePart) {
        // A leading slash already separates the two parts, so none is added. With the INI in
        // C:\Panel, "\snd\a.wav" gives C:\Panel\snd\a.wav, and "a.wav" gives C:\Panel\a.wav
        // through the last return.
        if (filePart[0] == '/' || filePart[0] == '\\') return folder + filePart;
        // A path that starts with a dot or holds a colon is passed on unchanged. A dotted one is
        // therefore relative to the process's current directory, not to the INI's folder.
        if (filePart[0] == '.' || filePart.find(':') != std::string::npos) return filePart;
        return folder + "\\" + filePart;
    }

    // `text` is what follows the first comma of the value. The sign decides the unit: above 0 it
    // is a percentage, otherwise hundredths of a decibel.
    void ReadVolume(Sound* sound, const std::string& text) {
        const char* start = text.c_str();
        double number = strtod(start, nullptr);
        if (number > 0) {
            sound->percent = true;
            // The fraction is dropped before scaling, so 75 gives (75 - 100) * 100 = -2500, 100
            // gives 0, and 0.5 becomes 0 percent and gives -10000. Anything above 100 is held at
            // 100 and also ends at 0.
            sound->volume = (static_cast<int>(number > 100 ? 100 : number) - 100) * 100;
            if (number > 100) Finding(false, "Sounds", sound->key, "a percentage above 100 counts as 100");
            return;
        }
        char* end = nullptr;
        // Zero, a negative number and plain text all arrive here. `end` tells text apart from a
        // written 0: it stays at `start` only when nothing could be converted.
        strtod(start, &end);
        sound->volume = static_cast<int>(strtol(start, nullptr, 10));
        if (end == start) {
            Finding(false, "Sounds", sound->key, "the volume is not a number: the module plays it at 0 (full level)");
        } else if (sound->volume < -10000) {
            Finding(false, "Sounds", sound->key, "a volume below -10000 is silence (-10000); write -10000 to 0");
        }
    }

    // Adds exactly one record per index, even for an absent or refused sound, so `sounds` holds
    // soundCount entries in index order. A refused sound has an empty path, and later steps use
    // that to skip it.
    void ReadSound(int i) {
        Sound sound;
        sound.index = i;
        std::string index = IndexText(i);
        sound.key = "Sound" + index;
        sound.written = Read("Sounds", sound.key);
        std::string value = sound.written == MISSING ? "" : sound.written;
        if (value.empty()) {
            sound.path = "./Sound/kvz/kvz_xml_" + index + ".wav";
            Finding(false, "Sounds", sound.key, "missing: the module plays " + sound.path + "; name the sound's file");
        } else if (value.size() > SOUND_KEY_CHARACTERS) {
            Finding(true, "Sounds", sound.key, "longer than 127 characters: the module refuses the sound; shorten it");
        } else {
            size_t comma = value.find(',');
            // Without a comma `comma` is npos, and substr then returns the entire value. The
            // volume keeps its initial 0, which is full level.
            std::string path = ComposePath(value.substr(0, comma));
            if (path.size() > PATH_CHARACTERS) {
                Finding(true, "Sounds", sound.key,
                        "the path is longer than 259 characters: the module refuses the sound; move the files");
            } else {
                sound.path = path;
            }
            if (comma != std::string::npos) ReadVolume(&sound, value.substr(comma + 1));
        }
        std::string lvar = "Lvar" + index;
        std::string control = Read("LVars", lvar);
        // Reads the same key as the line before. That earlier raw text is still needed afterwards,
        // because ReadName returns the made-up name and no longer shows whether one was written.
        sound.control = ReadName("LVars", lvar, SOUND_KEY_CHARACTERS, "kvz_xml_id_" + index, false);
        if (control == MISSING || control.empty()) {
            Finding(false, "LVars", lvar,
                    "no control variable: the module makes up " + sound.control + "; name one in [LVars] " + lvar);
        }
        for (int v = 0; v < 3; ++v) {
            // The same LvarNN key is looked up in each of the three sections. The default is empty
            // because these variables are optional, and their absence raises no finding.
            sound.variables[v] = ReadName(VARIABLE_SECTIONS[v], lvar, SOUND_KEY_CHARACTERS, "", false);
        }
        sounds.push_back(sound);
    }

    void ListSound(const Sound& s) {
        std::string volume = std::to_string(s.volume) + (s.percent ? " (a percentage)" : "");
        Line("sound   %s: %s, volume %s, control %s%s%s%s%s%s%s", IndexText(s.index).c_str(),
             s.path.empty() ? "(refused)" : s.path.c_str(), volume.c_str(),
             s.control.empty() ? "(none)" : s.control.c_str(), s.variables[0].empty() ? "" : ", volume ",
             s.variables[0].c_str(), s.variables[1].empty() ? "" : ", pan ", s.variables[1].c_str(),
             s.variables[2].empty() ? "" : ", rate ", s.variables[2].c_str());
    }

    void CrossChecks() {
        int percentCount = 0;
        for (const Sound& s : sounds) percentCount += s.percent ? 1 : 0;
        for (const Sound& s : sounds) {
            // One warning for each sound that was given a percentage. OldVolumeControl set to
            // anything but 0 silences it.
            if (s.percent && oldVolumeMode == 0) {
                Finding(false, "Sounds", s.key,
                        "a percentage switches the whole file to percentage mode: every volume variable and "
                        "VolumeVarIn/Out/Played then carry 0 to 100; write hundredths of a dB (-10000 to 0) "
                        "or set OldVolumeControl=1");
            }
        }
        for (size_t a = 0; a < sounds.size(); ++a) {
            // Starting at a + 1 compares each pair once and never a sound with itself. Three
            // sounds sharing one control variable give three findings: 0 with 1, 0 with 2 and 1
            // with 2. The finding lands on the later sound.
            for (size_t b = a + 1; b < sounds.size(); ++b) {
                const Sound& x = sounds[a];
                const Sound& y = sounds[b];
                std::string bLvar = "Lvar" + IndexText(y.index);
                // Case is ignored, so "Horn" and "HORN" count as one variable. The emptiness test
                // keeps two unregistered names from matching each other; the path comparison below
                // does the same for refused sounds.
                if (!x.control.empty() && _stricmp(x.control.c_str(), y.control.c_str()) == 0) {
                    Finding(true, "LVars", bLvar,
                            "sounds " + IndexText(x.index) + " and " + IndexText(y.index) + " share the control "
                            "variable " + y.control + ": both take every command; give each its own");
                }
                if (!x.path.empty() && _stricmp(x.path.c_str(), y.path.c_str()) == 0) {
                    Finding(false, "Sounds", y.key,
                            "shares its file with Sound" + IndexText(x.index) + ": they are one sound, stopping one "
                            "stops the other; copy the file under another name to play them apart");
                }
            }
        }
    }

    // [SECTION] WAV files ---------------------------------------------------------

    std::string Describe(const WAVEFORMATEX& f, DWORD dataBytes) {
        char text[160];
        // The length comes from the header's byte rate: 176400 data bytes at 88200 bytes a second
        // give 2.00 s. A header with a rate of 0 shows 0 s instead of dividing by it.
        double seconds = f.nAvgBytesPerSec ? static_cast<double>(dataBytes) / f.nAvgBytesPerSec : 0;
        snprintf(text, sizeof(text), "format %u, %u channel%s, %lu Hz, %u bits, %.2f s", f.wFormatTag, f.nChannels,
                 f.nChannels == 1 ? "" : "s", static_cast<unsigned long>(f.nSamplesPerSec), f.wBitsPerSample, seconds);
        return text;
    }

    // What DirectSound refuses for a secondary buffer whatever the device.
    std::string Refusal(const WAVEFORMATEX& f, DWORD dataBytes) {
        std::string why;
        return JudgeSecondaryFormat(&f, dataBytes, &why) == DS_OK ? "" : why;
    }

    // `opened` is shared across the sounds of one check. Two sounds naming the same file, whatever
    // the case, get one set of file findings, attached to the first of them.
    void CheckWave(const Sound& s, std::vector<std::string>* opened) {
        for (const std::string& earlier : *opened) {
            if (_stricmp(earlier.c_str(), s.path.c_str()) == 0) return;  // one sound, checked once
        }
        opened->push_back(s.path);
        wchar_t wide[MAX_PATH];
        if (MultiByteToWideChar(CP_ACP, 0, s.path.c_str(), -1, wide, MAX_PATH) == 0) return;
        // Zeroed before use, because CloseWave is also called on the path where OpenWave has
        // failed.
        cWaveReader reader = {};
        HRESULT code = OpenWave(&reader, wide);
        if (code != 0) {
            std::string what;
            // Asked before looking at the error code, so that an absent file gets its own message
            // instead of a bare number.
            if (GetFileAttributesA(s.path.c_str()) == INVALID_FILE_ATTRIBUTES) {
                what = "the file " + s.path + " does not exist; put it there or correct the path";
            } else if (code == MMIOERR_INVALIDFILE) {
                what = "the file " + s.path + " is not a RIFF/WAVE file; save it as a WAV file";
            } else if (code == MMIOERR_CHUNKNOTFOUND) {
                what = "the file " + s.path + " lacks its \"fmt \" or \"data\" chunk; save it again";
            } else {
                char hex[16];
                snprintf(hex, sizeof(hex), "0x%lX", static_cast<unsigned long>(code));
                what = "the file " + s.path + " cannot be read (" + hex + "); check that it is readable";
            }
            Finding(true, "Sounds", s.key, what + " (the module shows \"LSF - Load Sound File Failed\")");
            CloseWave(&reader);
            return;
        }
        WAVEFORMATEX format = *reader.format;
        DWORD dataBytes = reader.dataChunk.cksize;
        std::string refusal = Refusal(*reader.format, dataBytes);  // the whole block: an extension too
        Line("wav     %s: %s", s.path.c_str(), Describe(format, dataBytes).c_str());
        if (!refusal.empty()) {
            // A refused format is an error. The branch below is a warning for formats that passed
            // that test but fall outside plain PCM, such as 24-bit or four-channel files.
            Finding(true, "Sounds", s.key, "DirectSound refuses " + s.path + ": " + refusal);
        } else if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels > 2 ||
                   (format.wBitsPerSample != 8 && format.wBitsPerSample != 16)) {
            Finding(false, "Sounds", s.key,
                    "not 8- or 16-bit PCM mono or stereo: older DirectSound refuses it; save it as 16-bit PCM");
        }
        // Must come before CloseWave, since the buffer description points at the format held by
        // the reader.
        if (device != nullptr && refusal.empty()) TryBuffer(s, reader);
        CloseWave(&reader);
    }

    // [SECTION] Device part ---------------------------------------------------------

    LPDIRECTSOUND device = nullptr;

    void TryBuffer(const Sound& s, const cWaveReader& reader) {
        DSBUFFERDESC desc = {};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = SECONDARY_FLAGS;
        desc.dwBufferBytes = reader.dataChunk.cksize;
        desc.lpwfxFormat = reader.format;
        LPDIRECTSOUNDBUFFER buffer = nullptr;
        HRESULT code = device->CreateSoundBuffer(&desc, &buffer, nullptr);
        // Only the result code matters: no samples are copied and nothing is played, so the buffer
        // is given back at once.
        if (buffer != nullptr) buffer->Release();
        if (code == DS_OK) return;
        char what[128];
        snprintf(what, sizeof(what), "this device's DirectSound refuses the format (0x%lX); save it as 16-bit PCM",
                 static_cast<unsigned long>(code));
        Finding(true, "Sounds", s.key, what);
    }

    // False (and why in `why`) when there is no device to try.
    bool OpenDevice(std::string* why) {
        // A null first argument selects the default playback device.
        HRESULT code = DirectSoundCreate(nullptr, &device, nullptr);
        if (code != DS_OK) {
            char text[96];
            snprintf(text, sizeof(text), "no audio device (DirectSoundCreate 0x%lX)", static_cast<unsigned long>(code));
            *why = text;
            device = nullptr;
            return false;
        }
        // DirectSound expects a cooperative level before its buffers are used, and that call needs
        // a window, which EnsureMainWindow supplies.
        device->SetCooperativeLevel(EnsureMainWindow(), DSSCL_PRIORITY);
        return true;
    }

    void CloseDevice() {
        if (device != nullptr) device->Release();
        device = nullptr;
    }

    // The real module with the file: every sound preloaded through its control
    // variable, every box it shows reported.
    void PreloadInModule(const std::string& modulePath) {
        // Both resets come before the module is loaded, so that variables and message boxes left
        // by earlier use do not count in this check.
        ResetHost();
        simconnect::Reset();
        GaugeModule module;
        if (!module.Load(modulePath, TimerMode::HostClock)) {
            Finding(true, "Config", "(module)", module.LoadError());
            return;
        }
        // As in a run: the module binds panelhost's SimConnect, never one installed.
        simconnect::ServeStandInAssembly(module.Handle());
        module.SetParameters(ini.c_str());
        module.Start();
        if (!module.Install()) {
            Finding(true, "Config", "(module)", module.LoadError());
            module.Stop();
            return;
        }
        module.Frame();  // loads the file
        module.Frame();  // brings the devices up
        // Reports the boxes shown during start-up. Each sound below starts from its own count of
        // boxes, so none is reported twice.
        for (const MessageBoxRecord& box : MessageBoxes()) {
            Finding(true, "Config", "(module)", "the module shows \"" + OneLine(box.text) + "\"");
        }
        int loaded = 0;
        for (const Sound& s : sounds) {
            // A sound whose control name was too long cannot be commanded. It still counts in the
            // total printed at the end, so with one such sound among ten the best result is 9 of
            // 10.
            if (s.control.empty()) continue;
            size_t boxesBefore = MessageBoxes().size();
            SetVar(s.control, PRELOAD_COMMAND);
            module.Frame();
            // A sound counts as loaded when its control variable is back at 0 after one frame and
            // no new box has appeared. Either sign alone is not enough.
            bool loads = GetVar(s.control) == 0.0 && MessageBoxes().size() == boxesBefore;
            loaded += loads ? 1 : 0;
            for (size_t b = boxesBefore; b < MessageBoxes().size(); ++b) {
                Finding(true, "Sounds", s.key, "the module shows \"" + OneLine(MessageBoxes()[b].text) + "\"");
            }
        }
        Line("module  %s: %d of %zu sounds preloaded", modulePath.c_str(), loaded, sounds.size());
        module.Stop();
        module.Unload();
    }
};

// The result has no trailing slash, which is why callers add one: "C:\Panel\a.ini" gives
// "C:\Panel". A bare file name gives ".".
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH] = "";
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small. In
    // both cases the path is returned as it was given.
    return length > 0 && length < MAX_PATH ? full : path;
}

void ReadAll(Checker* c) {
    c->ReadConfigSection();
    for (int i = 0; i < c->soundCount; ++i) c->ReadSound(i);
}

}  // namespace

// [SECTION] Entry points -------------------------------------------------------------

ConfigCheck CheckSoundConfig(const std::string& modulePath, const std::string& iniPath, const CheckOptions& options) {
    Checker c;
    // The full path matters: the Windows profile functions look for a bare file name in the
    // Windows folder, not in the current directory.
    c.ini = FullPath(iniPath);
    c.folder = FolderOf(c.ini);
    c.Line("config  %s", c.ini.c_str());
    // Tested first because the profile functions do not report an absent file; they would return
    // defaults for every key, and the check would describe an empty configuration.
    if (GetFileAttributesA(c.ini.c_str()) == INVALID_FILE_ATTRIBUTES) {
        c.Finding(true, "Config", "(file)",
                  "no such file: the module shows \"Config File Not Found\" and uses its default; "
                  "correct the gauge's parameter text");
    } else {
        ReadAll(&c);
        for (const Sound& s : c.sounds) c.ListSound(s);
        c.CrossChecks();
        // Remains the stated reason when the option is off, since the && below then skips
        // OpenDevice. If the device fails to open, OpenDevice replaces it.
        std::string why = "not asked to";
        bool device = options.tryDevice && c.OpenDevice(&why);
        std::vector<std::string> opened;
        for (const Sound& s : c.sounds) {
            if (!s.path.empty()) c.CheckWave(s, &opened);
        }
        // Releases this check's device before PreloadInModule starts the module, which brings up
        // its own. `device` keeps the outcome, because the member is null from here on.
        c.CloseDevice();
        c.result.deviceTried = device;
        if (device && !modulePath.empty()) c.PreloadInModule(modulePath);
        if (device) {
            c.Line("device  tried: DirectSound took every format above%s",
                   modulePath.empty() ? "" : " and the module preloaded every sound");
        } else {
            c.Line("device  not tried: %s; the findings do not depend on it", why.c_str());
        }
    }
    // Passed through "%s" because findings quote values and paths from the file, which may hold
    // percent signs.
    for (const std::string& finding : c.findings) c.Line("%s", finding.c_str());
    c.Line("%d error%s, %d warning%s", c.result.problems, c.result.problems == 1 ? "" : "s", c.result.warnings,
           c.result.warnings == 1 ? "" : "s");
    return c.result;
}

std::vector<std::string> ConfigFiles(const std::string& iniPath) {
    Checker c;
    c.ini = FullPath(iniPath);
    c.folder = FolderOf(c.ini);
    // The INI itself is the first entry and is listed even when it does not exist. WAV files are
    // added without testing that they exist, and a file used by two sounds appears twice.
    std::vector<std::string> files = {c.ini};
    if (GetFileAttributesA(c.ini.c_str()) == INVALID_FILE_ATTRIBUTES) return files;
    ReadAll(&c);
    for (const Sound& s : c.sounds) {
        if (!s.path.empty()) files.push_back(FullPath(s.path));
    }
    return files;
}

ConfigSounds ReadConfigSounds(const std::string& iniPath) {
    Checker c;
    c.ini = FullPath(iniPath);
    c.folder = FolderOf(c.ini);
    ConfigSounds read;
    // An absent file gives a record with no sounds. A caller that must tell this from MaxSounds=0
    // has to test the file itself.
    if (GetFileAttributesA(c.ini.c_str()) == INVALID_FILE_ATTRIBUTES) return read;
    ReadAll(&c);
    read.errorFlag = c.errorFlag;
    for (const Sound& s : c.sounds) {
        ConfigSound sound;
        sound.index = s.index;
        sound.key = s.key;
        sound.control = s.control;
        // `file` is the text as written, up to the comma, and `path` is the resolved form. For an
        // absent key `file` is empty while `path` holds the module's default file; for a refused
        // sound `path` is the empty one.
        sound.file = s.written == MISSING ? "" : s.written.substr(0, s.written.find(','));
        sound.path = s.path.empty() ? "" : FullPath(s.path);
        for (int v = 0; v < 3; ++v) sound.variables[v] = s.variables[v];
        read.sounds.push_back(sound);
    }
    return read;
}

std::string ConfigPathFromParameters(const std::string& s, const std::string& modulePath) {
    std::string moduleFolder = FolderOf(FullPath(modulePath));
    char host[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, host, MAX_PATH);
    std::string hostFolder = FolderOf(host);
    // The order of these tests matters: ".." also starts with a dot and would otherwise lose only
    // its first one. It is resolved against the current directory, while "./a.ini" on the next
    // line is joined to the folder of the running program.
    if (s.size() >= 2 && s[0] == '.' && s[1] == '.') return FullPath(s);
    if (!s.empty() && s[0] == '.') return hostFolder + s.substr(1);
    if (!s.empty() && (s[0] == '/' || s[0] == '\\')) return moduleFolder + s;
    if (s.find(':') != std::string::npos) return s;
    // With the module in C:\Panel, "snd\a.ini" becomes C:\Panel\snd\a.ini. An empty text ends here
    // too and gives the folder with a trailing backslash.
    return moduleFolder + "\\" + s;
}

}  // namespace panelhost
