// The reading context's own steps: refusing a line, placing a step, reading
// a time, naming a sound of the INI and the numbers a line holds. Holds no
// state beyond the context's.
#include "scenario_parsing.h"

#include <ctype.h>   // isdigit, isxdigit
#include <math.h>    // isfinite
#include <stdio.h>   // snprintf
#include <stdlib.h>  // strtod, strtoull
#include <string.h>  // _stricmp

#include "../module_file.h"  // ResolveModulePath
#include "scenario_files.h"  // ScenarioIni

namespace panelhost {

namespace {

// Digits, then at most one decimal point with digits after it: the only form
// a time's number is written in.
bool PlainDecimal(const std::string& text, bool fraction) {
    // Takes "2.5" when `fraction` is set, but neither "2." nor ".5"; without it, digits alone
    // pass.
    size_t i = 0;
    while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == 0) return false;
    if (i == text.size()) return true;
    if (!fraction || text[i] != '.' || i + 1 == text.size()) return false;
    for (++i; i < text.size(); ++i) {
        if (!isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty `a` matches nothing, so an empty name cannot pick out a sound that has no control
// variable. Case is ignored.
bool Same(const std::string& a, const std::string& b) { return !a.empty() && _stricmp(a.c_str(), b.c_str()) == 0; }

// "Sound00 (demo_engine, engine.wav), Sound01 ...": what a line may name.
std::string SoundNames(const ConfigSounds& sounds) {
    std::string names;
    for (const ConfigSound& sound : sounds.sounds) {
        names += (names.empty() ? "" : ", ") + sound.key + " (" + (sound.control.empty() ? "no variable" : sound.control) +
                 ", " + sound.file + ")";
    }
    return names;
}

}  // namespace

bool ParseContext::Expected(const std::string& what) { return Refuse("expected " + what); }

// The result is false in every case, so a reader can refuse a line and leave in one return
// statement.
bool ParseContext::Refuse(const std::string& why) {
    error = name + ":" + std::to_string(line) + ": " + why;
    return false;
}

// An `at` past the last word is allowed and reads as the line ending too soon.
bool ParseContext::ExpectedAt(size_t at, const std::string& what, const std::string& form) {
    std::string found = at < words.size() ? ", not '" + words[at] + "'" : ", but the line ends";
    return Expected(what + found + (form.empty() ? "" : "; " + form));
}

// The reference points into the scenario's step vector, so fill the step in before adding another:
// growth may move the elements.
Step& ParseContext::Add(StepKind kind) {
    Step step;
    step.line = line;
    step.frame = frame;
    step.writtenSeconds = seconds;
    step.kind = kind;
    scenario.steps.push_back(step);
    return scenario.steps.back();
}

bool ParseContext::ReadTime(const std::string& word, double* atSeconds, int* atFrame) {
    // "ms" is tried first because "250ms" also ends in "s"; taken as seconds, it would leave
    // "250m" and be refused.
    bool ms = word.size() > 2 && word.compare(word.size() - 2, 2, "ms") == 0;
    bool s = !ms && word.size() > 1 && word.back() == 's';
    std::string number = word.substr(0, word.size() - (ms ? 2 : s ? 1 : 0));
    // A bare frame number has no unit, so it may hold no decimal point: "2.5s" passes, "2.5" does
    // not.
    if (!PlainDecimal(number, ms || s)) {
        return Expected("a time: 2.5s, 250ms or a frame number (digits, and a decimal point in s or ms; no sign, "
                        "exponent or hexadecimal), not '" + word + "'");
    }
    double value = strtod(number.c_str(), nullptr);
    // Everything becomes seconds for the limit below: "250ms" gives 0.25, and a bare 120 gives 120
    // frame lengths.
    double at = ms ? value / 1000.0 : s ? value : value * scenario.FrameSeconds();
    // Checked before the frame number is cast to int, since converting a double outside int's
    // range is undefined. Digits too many for a double become infinity and are refused here too.
    if (!(at <= MAX_SCENARIO_SECONDS)) {
        char limit[160];
        snprintf(limit, sizeof(limit), "a time of at most %.0fs (24 hours, the longest a scenario runs), not '%s'",
                 MAX_SCENARIO_SECONDS, word.c_str());
        return Expected(limit);
    }
    *atSeconds = at;
    *atFrame = ms || s ? scenario.FirstFrameAt(at) : static_cast<int>(value);
    return true;
}

bool ParseContext::ResolveSound(const std::string& written, std::string* key) {
    std::string module = ResolveModulePath(scenario.module, scenario.folder);
    if (!soundsRead) {
        // Set before the read, so the INI is read at the first sound named and the result, even a
        // failed one, serves later lines.
        soundsRead = true;
        soundsFile = ScenarioIni(scenario, module);
        if (!soundsFile.empty()) sounds = ReadConfigSounds(soundsFile);
    }
    if (soundsFile.empty()) {
        return Expected("a sound of the INI, but the scenario names no INI before this line ('ini FILE' or "
                        "'params TEXT')");
    }
    // The first match in the list's order wins: if Sound00 and Sound01 both play engine.wav, that
    // file name gives Sound00, and only the key reaches the second.
    for (const ConfigSound& sound : sounds.sounds) {
        if (Same(written, sound.key) || Same(written, sound.control) || Same(written, sound.file) ||
            Same(written, BaseName(sound.file)) || Same(written, BaseName(sound.path))) {
            *key = sound.key;
            return true;
        }
    }
    if (!sounds.refusal.empty()) return Expected("a sound of an INI the module can read; " + sounds.refusal);
    // The setting's own line says what is missing, as the run would.
    std::string missing = sounds.ini.empty() ? MissingConfig(scenario, module) : "";
    if (!missing.empty()) {
        // Written directly rather than through Refuse, which would put this line's number in front
        // of a message that already opens with its setting.
        error = missing + " (line " + std::to_string(line) + " names a sound of it)";
        return false;
    }
    // Reached when MissingConfig has nothing to say, as for a parameter text that does not end in
    // ".ini".
    if (sounds.ini.empty()) return Expected("a sound of the INI, but " + soundsFile + " is not there, not '" + written + "'");
    if (sounds.sounds.empty()) return Expected("a sound of " + soundsFile + ", which has none, not '" + written + "'");
    return Expected("a sound of " + BaseName(soundsFile) + " by its key, control variable or file: " +
                    SoundNames(sounds) + "; not '" + written + "'");
}

// Stripping "\r" also clears what a Windows line ending leaves after getline.
std::string Trim(const std::string& text) {
    size_t from = text.find_first_not_of(" \t\r\n");
    if (from == std::string::npos) return "";
    size_t to = text.find_last_not_of(" \t\r\n");
    return text.substr(from, to - from + 1);
}

bool ParseNumber(const std::string& word, double* value) {
    // Without this, strtod would stop at once on the terminator and an empty word would pass as 0.
    if (word.empty()) return false;
    char* end = nullptr;
    *value = strtod(word.c_str(), &end);
    // The whole word must be used up, so "3x" fails; "nan" and an overflow such as "1e999" fail as
    // not finite. `value` is overwritten even on refusal.
    return *end == 0 && isfinite(*value);
}

bool ParseUnsigned(const std::string& word, uint32_t* value) {
    bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const std::string digits = hex ? word.substr(2) : word;
    // Eight hex digits fit 32 bits exactly. Ten decimal digits may not, but cannot overflow
    // strtoull, so the range check below is reliable. Leading zeros count towards the length.
    if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return false;
    for (char c : digits) {
        // Also keeps out a sign, which strtoull would accept, turning "-1" into a huge number.
        if (!(hex ? isxdigit(static_cast<unsigned char>(c)) : isdigit(static_cast<unsigned char>(c)))) return false;
    }
    unsigned long long number = strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    // 4294967295 is the last value taken; 4294967296 also has ten digits and stops here.
    if (number > 0xFFFFFFFFull) return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

}  // namespace panelhost
