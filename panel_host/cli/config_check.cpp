// `panelhost check`: the values of a sound configuration that the module
// takes otherwise than written, and which of its sounds load, found by
// running the real module with the file.
#include "config_check.h"

#include <stdarg.h>  // va_list
#include <stdio.h>   // snprintf, vsnprintf
#include <stdlib.h>  // strtol, strtod

#include <vector>

#include "../panel_host.h"

namespace panelhost {

namespace {

enum {
    VALUE_SIZE = 1024,          // larger than any value the module reads
    MAX_SOUNDS_CHARACTERS = 4,  // the module reads "MaxSounds" cut to 4 characters
    MAX_SOUND_COUNT = 1000,
    NAME_CHARACTERS = 129,      // the engine-wide variable names
    SOUND_KEY_CHARACTERS = 127, // the sounds' keys and "GlobalCommands"
    PRELOAD_COMMAND = 12,
};

const char MISSING[] = "\x01missing";

struct Checker {
    std::string ini;
    ConfigCheck result;

    std::string Read(const char* section, const char* key) {
        char value[VALUE_SIZE];
        GetPrivateProfileStringA(section, key, MISSING, value, sizeof(value), ini.c_str());
        return value;
    }

    void Finding(const char* format, ...) {
        char line[VALUE_SIZE];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        result.report += line;
        result.report += "\n";
    }

    void Problem(const char* section, const char* key, const std::string& value, const char* what) {
        ++result.problems;
        Finding("  [%s] %s=%s: %s", section, key, value.c_str(), what);
    }

    int CheckMaxSounds() {
        std::string value = Read("Config", "MaxSounds");
        if (value == MISSING) return 10;
        std::string read = value.substr(0, MAX_SOUNDS_CHARACTERS);
        char* end = nullptr;
        long count = strtol(read.c_str(), &end, 10);
        char what[128];
        if (read != value) {
            snprintf(what, sizeof(what), "only its first %d characters count: %ld", MAX_SOUNDS_CHARACTERS, count);
            Problem("Config", "MaxSounds", value, what);
        } else if (end == read.c_str() || *end != 0) {
            snprintf(what, sizeof(what), "not a whole number: read as %ld", count);
            Problem("Config", "MaxSounds", value, what);
        }
        if (count > MAX_SOUND_COUNT) {
            Problem("Config", "MaxSounds", value, "more than 1000: 1000 sounds");
            return MAX_SOUND_COUNT;
        }
        if (count < 0) {
            Problem("Config", "MaxSounds", value, "negative: 1 sound");
            return 1;
        }
        return static_cast<int>(count);
    }

    void CheckErrorFlag() {
        std::string value = Read("Config", "ErrorFlag");
        if (value == MISSING) return;
        char* end = nullptr;
        long flag = strtol(value.c_str(), &end, 10);
        if (end == value.c_str()) Problem("Config", "ErrorFlag", value, "not a number: 0");
        else if (flag >= 1 && flag <= 99) Problem("Config", "ErrorFlag", value, "1 to 99 would look like a play state: -1");
    }

    void CheckName(const char* section, const char* key, size_t limit) {
        std::string value = Read(section, key);
        if (value == MISSING || value.size() <= limit) return;
        char what[96];
        snprintf(what, sizeof(what), "longer than %zu characters: refused", limit);
        Problem(section, key, value.substr(0, 40) + "...", what);
    }

    void CheckSoundValue(const std::string& key) {
        std::string value = Read("Sounds", key.c_str());
        if (value == MISSING) return;
        if (value.size() > SOUND_KEY_CHARACTERS) {
            Problem("Sounds", key.c_str(), value.substr(0, 40) + "...", "longer than 127 characters: refused");
            return;
        }
        size_t comma = value.find(',');
        if (comma == std::string::npos) return;
        std::string volume = value.substr(comma + 1);
        const char* start = volume.c_str();
        while (*start == ' ' || *start == '\t') ++start;
        char* end = nullptr;
        double number = strtod(start, &end);
        if (end == start) Problem("Sounds", key.c_str(), value, "the volume is not a number: 0 (full level)");
        else if (number > 100) Problem("Sounds", key.c_str(), value, "a percentage above 100 counts as 100");
    }
};

std::string IndexText(int i) {
    char text[16];
    snprintf(text, sizeof(text), i < 10 ? "0%d" : "%d", i);
    return text;
}

std::string OneLine(std::string text) {
    for (char& c : text) c = c == '\n' ? '|' : c;
    return text;
}

}  // namespace

ConfigCheck CheckSoundConfig(const std::string& modulePath, const std::string& iniPath) {
    // The module takes a plain name as beside itself; the file meant is the one named here.
    char full[MAX_PATH] = "";
    GetFullPathNameA(iniPath.c_str(), MAX_PATH, full, nullptr);
    std::string ini = full[0] ? full : iniPath;
    Checker c;
    c.ini = ini;
    if (GetFileAttributesA(ini.c_str()) == INVALID_FILE_ATTRIBUTES) {
        c.result.problems = 1;
        c.Finding("%s: no such file", ini.c_str());
        return c.result;
    }
    c.Finding("%s", ini.c_str());
    int count = c.CheckMaxSounds();
    c.CheckErrorFlag();
    for (const char* key : {"VolumeVarIn", "PanVarIn", "VolumeVarOut", "PanVarOut", "VolumePlayed", "PanPlayed",
                            "LoopPlayed", "LoopOut"}) {
        c.CheckName("Config", key, NAME_CHARACTERS);
    }
    c.CheckName("Config", "GlobalCommands", SOUND_KEY_CHARACTERS);
    std::vector<std::string> controls;
    for (int i = 0; i < count; ++i) {
        std::string index = IndexText(i);
        c.CheckSoundValue("Sound" + index);
        for (const char* section : {"LVars", "Volume_Variables", "Pan_Variables", "Frequency_Variables"}) {
            c.CheckName(section, ("Lvar" + index).c_str(), SOUND_KEY_CHARACTERS);
        }
        std::string control = c.Read("LVars", ("Lvar" + index).c_str());
        controls.push_back(control == MISSING || control.empty() ? "kvz_xml_id_" + index : control);
    }

    ResetHost();
    GaugeModule module;
    if (!module.Load(modulePath, TimerMode::HostClock)) {
        ++c.result.problems;
        c.Finding("  %s", module.LoadError().c_str());
        return c.result;
    }
    module.SetParameters(ini.c_str());
    module.Start();
    if (!module.Install()) {
        ++c.result.problems;
        c.Finding("  %s", module.LoadError().c_str());
        module.Stop();
        return c.result;
    }
    module.Frame();  // loads the file
    module.Frame();  // brings the devices up
    for (const MessageBoxRecord& box : MessageBoxes()) c.Finding("  box: %s", OneLine(box.text).c_str());
    c.result.problems += static_cast<int>(MessageBoxes().size());
    c.Finding("  %d sound%s", count, count == 1 ? "" : "s");
    for (int i = 0; i < count; ++i) {
        size_t boxesBefore = MessageBoxes().size();
        SetVar(controls[i], PRELOAD_COMMAND);
        module.Frame();
        bool loads = GetVar(controls[i]) == 0.0 && MessageBoxes().size() == boxesBefore;
        c.Finding("  %s %s: %s", IndexText(i).c_str(), controls[i].c_str(), loads ? "loads" : "does not load");
        if (!loads) ++c.result.problems;
        for (size_t b = boxesBefore; b < MessageBoxes().size(); ++b) {
            c.Finding("      box: %s", OneLine(MessageBoxes()[b].text).c_str());
        }
    }
    module.Stop();
    module.Unload();
    c.Finding("%d problem%s", c.result.problems, c.result.problems == 1 ? "" : "s");
    return c.result;
}

}  // namespace panelhost
