// Reading a scenario file: one step or setting a line, each placed on the
// timeline as it is read, so that every time is known before the run starts.
// A line that does not parse refuses the whole file with its line number.
#include <windows.h>  // GetFullPathNameA

#include <math.h>    // llround
#include <stdlib.h>  // strtod, strtoul

#include <fstream>
#include <sstream>

#include "../../host_sdk/key_events.h"
#include "scenario.h"

namespace panelhost {

namespace {

// Key events a scenario may name instead of giving their numbers.
struct KeyName {
    const char* name;
    // The number a `key` step stores as its id when the line gives the name instead.
    uint32_t id;
};
// Each entry of the SIMULATOR_KEY_EVENTS list becomes one row: the name as text, and the constant
// of that same name as its number. The macro's own `id` argument is not used, so the constants
// must be declared where this table is built.
#define KEY_NAME(name, id) {#name, name},
const KeyName KEY_NAMES[] = {SIMULATOR_KEY_EVENTS(KEY_NAME)};
#undef KEY_NAME

// The aircraft values a scenario sets by a short name, and their A: variables.
struct AircraftValue {
    const char* name;
    // What the step carries as its variable name; the short name does not go further than the
    // parser.
    const char* simVar;
};
const AircraftValue AIRCRAFT_VALUES[] = {
    {"g", "G FORCE"},
    {"battery", "ELECTRICAL BATTERY VOLTAGE"},
    {"fuel-selector", "FUEL TANK SELECTOR:1"},
};

// The words that end a variable's name in ExpectValue. A word has to match one of them in full.
bool IsOperator(const std::string& word) {
    return word == "==" || word == "!=" || word == "<" || word == ">" || word == "<=" || word == ">=";
}

// Strips the carriage return too, which matters because the file is read in binary mode: with
// Windows line ends, getline leaves a `\r` at the end of each line. Text of nothing but blanks
// gives an empty string.
std::string Trim(const std::string& text) {
    size_t from = text.find_first_not_of(" \t\r\n");
    if (from == std::string::npos) return "";
    size_t to = text.find_last_not_of(" \t\r\n");
    return text.substr(from, to - from + 1);
}

// The whole word must be used up, so "12x" fails. An empty word is refused first because strtod
// would read nothing, stop at the terminator and look like a valid 0. The finite check turns down
// "inf", "nan" and values too large for a double, such as "1e999". `*value` may be written even
// when the result is false.
bool ParseNumber(const std::string& word, double* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    *value = strtod(word.c_str(), &end);
    return *end == 0 && isfinite(*value);
}

bool ParseUnsigned(const std::string& word, uint32_t* value) {
    // strtoul accepts a minus sign and wraps the result round, so "-1" would otherwise come out as
    // 4294967295.
    if (word.empty() || word[0] == '-') return false;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "0x10" gives 16 and "16" gives 16 as well.
    unsigned long number = strtoul(word.c_str(), &end, 0);
    *value = static_cast<uint32_t>(number);
    return *end == 0;
}

// Holds the state of one pass over the text. Line splits each line into `words` and `rest`, then
// Setting, Advance or Action reads them and writes straight into the caller's scenario. Each
// method returns false once `error` is set, and callers pass that false up at once, so the first
// bad line ends the reading.
struct Parser {
    Scenario& scenario;
    std::string name;
    int line = 0;
    // Moved only by Advance and copied into each step by Add, so a step belongs to the frame
    // reached by the lines above it.
    int frame = 0;          // where the timeline stands
    bool timeline = false;  // a step was read: settings are over
    std::string error;
    std::vector<std::string> words;
    std::string rest;       // the line after its first word, trimmed

    // Always returns false, so that a method can refuse a line and leave in one statement.
    bool Expected(const std::string& what) {
        error = name + ":" + std::to_string(line) + ": expected " + what;
        return false;
    }

    // "2.5s", "250ms" or a frame number; false when it is none of them.
    bool ParseTime(const std::string& word, int* atFrame, double* seconds) {
        double number = 0;
        // "ms" has to be tested before "s", since "250ms" ends in s as well and would leave "250m"
        // as its number. The size checks make sure something stands before the unit.
        bool ms = word.size() > 2 && word.compare(word.size() - 2, 2, "ms") == 0;
        bool s = !ms && word.size() > 1 && word.back() == 's';
        if (ms || s) {
            if (!ParseNumber(word.substr(0, word.size() - (ms ? 2 : 1)), &number) || number < 0) return false;
            *seconds = ms ? number / 1000.0 : number;
            *atFrame = static_cast<int>(llround(*seconds / scenario.FrameSeconds()));
            return true;
        }
        uint32_t frames = 0;
        // The limit keeps the frame number well inside an int, which the cast below relies on.
        if (!ParseUnsigned(word, &frames) || frames > 100000000) return false;
        *atFrame = static_cast<int>(frames);
        *seconds = scenario.TimeOf(*atFrame);
        return true;
    }

    // Stamps a new step with the current line and frame. The reference points into the `steps`
    // vector and is valid only until the next step is added, so callers fill it in straight away.
    // They also check the line first, so a refused line adds no step.
    Step& Add(StepKind kind) {
        Step step;
        step.line = line;
        step.frame = frame;
        step.kind = kind;
        scenario.steps.push_back(step);
        return scenario.steps.back();
    }

    // Two answers in one: false means the line is refused, true with `*handled` false means the
    // word is no setting and should be tried as a step.
    bool Setting(const std::string& word, bool* handled) {
        *handled = true;
        // Dealt with ahead of the timeline check below, which is why `watch` may also stand
        // between steps.
        if (word == "watch") {
            if (words.size() < 2) return Expected("watch NAME [NAME...]");
            scenario.watch.insert(scenario.watch.end(), words.begin() + 1, words.end());
            return true;
        }
        static const char* const SETTINGS[] = {"module", "gauge", "params", "no-params", "ini",
                                               "host", "simconnect", "rate", "clock"};
        bool setting = false;
        for (const char* s : SETTINGS) setting = setting || word == s;
        if (!setting) {
            *handled = false;
            return true;
        }
        // Times are turned into frames as the lines are read, so a `rate` after a step would leave
        // the steps above it placed by another frame length.
        if (timeline) return Expected("'" + word + "' before the first step: it sets up the run");
        if (word == "module") {
            if (rest.empty()) return Expected("module PATH");
            // Taken from `rest` rather than from a word, so that a path may hold spaces.
            scenario.module = rest;
        } else if (word == "gauge") {
            if (words.size() != 2) return Expected("gauge NAME");
            scenario.gauge = words[1];
        } else if (word == "params") {
            scenario.params = rest;
            scenario.hasParams = true;
            scenario.paramsNamed = true;
        } else if (word == "no-params") {
            if (words.size() != 1) return Expected("no-params alone");
            scenario.hasParams = false;
            scenario.paramsNamed = true;
        } else if (word == "ini") {
            if (rest.empty()) return Expected("ini FILE");
            // A colon anywhere (a drive such as C:) or a leading slash of either kind makes the
            // path stand as written; otherwise it is put behind the scenario's folder. Reading
            // rest[0] is fine here because an empty rest has just been refused.
            bool absolute = rest.find(':') != std::string::npos || rest[0] == '\\' || rest[0] == '/';
            scenario.iniFile = absolute ? rest : scenario.folder + rest;
            scenario.params = scenario.iniFile;
            scenario.hasParams = true;
            scenario.paramsNamed = true;
        } else if (word == "host") {
            int parts = 0;
            for (std::istringstream in(words.size() == 2 ? words[1] : ""); ; ++parts) {
                std::string part;
                uint32_t number = 0;
                if (!std::getline(in, part, '.')) break;
                if (!ParseUnsigned(part, &number) || number > 65535) return Expected("host A.B.C.D (four numbers)");
            }
            if (parts != 4) return Expected("host A.B.C.D (four numbers)");
            scenario.host = words[1];
        } else if (word == "simconnect") {
            if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) return Expected("simconnect on|off");
            scenario.simConnect = words[1] == "on" ? 1 : 0;
        } else if (word == "rate") {
            double hz = 0;
            if (words.size() != 2 || !ParseNumber(words[1], &hz) || hz < 1 || hz > 1000) {
                return Expected("rate HZ (frames a second, 1 to 1000)");
            }
            // The rate becomes a frame length in milliseconds: `rate 25` gives 40.
            scenario.frameMs = 1000.0 / hz;
        } else if (word == "clock") {
            if (words.size() != 2 || (words[1] != "real" && words[1] != "host")) return Expected("clock real|host");
            scenario.hostClock = words[1] == "host";
        }
        return true;
    }

    // Moves `frame` on. `frames` and `wait` count from where the timeline stands, while `at` and
    // `end` name a place counted from the start of the run.
    bool Advance(const std::string& word) {
        int frames = 0;
        double seconds = 0;
        if (word == "frames") {
            uint32_t count = 0;
            if (words.size() != 2 || !ParseUnsigned(words[1], &count) || count > 100000000) {
                return Expected("frames N (a count of frames)");
            }
            frame += static_cast<int>(count);
            return true;
        }
        if (words.size() != 2 || !ParseTime(words[1], &frames, &seconds)) {
            return Expected(word + " TIME (2.5s, 250ms or a number of frames)");
        }
        // At frame 50, `wait 10` leads to frame 60, while `at 10` is refused because frame 10 has
        // passed. Naming the current frame again is allowed, so several `at` lines can share one
        // time.
        if (word == "wait") frame += frames;
        else if (frames < frame) return Expected("a time not before the previous step's (" + words[1] + " is earlier)");
        else frame = frames;
        return true;
    }

    // Tries the fixed forms before the general comparison, so the words `sound`, `silence` and
    // `box` right after `expect` are not read as variable names.
    bool Expect() {
        if (words.size() >= 2 && (words[1] == "sound" || words[1] == "silence")) return ExpectSound();
        if (words.size() == 3 && words[1] == "no" && words[2] == "box") {
            Add(StepKind::ExpectNoBox);
            return true;
        }
        if (words.size() >= 2 && words[1] == "box") {
            size_t open = rest.find('"');
            size_t close = rest.rfind('"');
            // With only one quote on the line both searches find the same place, hence the
            // comparison of close with open. After the last quote only blanks may follow.
            if (open == std::string::npos || close == open || Trim(rest.substr(close + 1)) != "") {
                return Expected("expect box \"TEXT\"");
            }
            std::string text;
            for (size_t i = open + 1; i < close; ++i) {
                // Turns the two characters `\n` into one line break, so `a\nb` becomes three
                // characters. The second is skipped by hand because the loop steps over only one.
                if (rest[i] == '\\' && i + 1 < close && rest[i + 1] == 'n') {
                    text += '\n';
                    ++i;
                } else {
                    text += rest[i];
                }
            }
            Add(StepKind::ExpectBox).name = text;
            return true;
        }
        return ExpectValue();
    }

    // The name has no fixed length, so the words are joined until an operator turns up, and the
    // value and tolerance are then found relative to it. In `expect SPEED >= 10`, the operator is
    // at word 2 and the value at word 3.
    bool ExpectValue() {
        const char* form = "expect NAME OP VALUE [within TOLERANCE] (OP: == != < > <= >=)";
        size_t at = 1;
        bool simVar = words.size() > 1 && words[1] == "simvar";
        if (simVar) ++at;
        std::string variable;
        for (; at < words.size() && !IsOperator(words[at]); ++at) variable += (variable.empty() ? "" : " ") + words[at];
        if (variable.empty() || at >= words.size()) return Expected(form);
        // Several words joined before the operator are accepted only after `simvar`, so a stray
        // word in a panel comparison is refused rather than made part of the name.
        if (!simVar && variable.find(' ') != std::string::npos) return Expected(form);
        std::string op = words[at];
        double value = 0, tolerance = 0;
        if (at + 1 >= words.size() || !ParseNumber(words[at + 1], &value)) return Expected(form);
        at += 2;
        if (at < words.size()) {
            // The order of these tests matters: the word count is settled before words[at + 1] is
            // read. It also refuses anything written after the tolerance.
            if (words[at] != "within" || at + 2 != words.size() || !ParseNumber(words[at + 1], &tolerance) ||
                tolerance < 0) {
                return Expected(form);
            }
        }
        Step& step = Add(StepKind::ExpectValue);
        step.name = variable;
        step.simVar = simVar;
        step.op = op;
        step.value = value;
        step.tolerance = tolerance;
        return true;
    }

    // `at` is the place of `from`: word 2, or word 3 when a channel is named. Exactly four words
    // must follow from there, which the size test makes sure of before any of them is read.
    bool ExpectSound() {
        const char* form = "expect sound|silence [left|right] from TIME to TIME";
        size_t at = 2;
        int channel = CHANNEL_BOTH;
        if (at < words.size() && (words[at] == "left" || words[at] == "right")) {
            channel = words[at] == "left" ? CHANNEL_LEFT : CHANNEL_RIGHT;
            ++at;
        }
        int fromFrame = 0, toFrame = 0;
        double from = 0, to = 0;
        if (words.size() != at + 4 || words[at] != "from" || words[at + 2] != "to" ||
            !ParseTime(words[at + 1], &fromFrame, &from) || !ParseTime(words[at + 3], &toFrame, &to)) {
            return Expected(form);
        }
        // Compares the written seconds, not the frames, so a span shorter than one frame is still
        // accepted.
        if (to <= from) return Expected("a span whose end comes after its start");
        Step& step = Add(StepKind::ExpectSound);
        step.flag = words[1] == "sound";
        step.channel = channel;
        step.fromSeconds = from;
        step.toSeconds = to;
        // The run must last until the span is over, even when no later line moves the timeline
        // that far. The end is rounded up: with frames of 0.04 s, 1.5 s is 37.5 frames and gives
        // 38.
        int last = static_cast<int>(ceil(to / scenario.FrameSeconds()));
        if (last > scenario.endFrame) scenario.endFrame = last;
        return true;
    }

    // One step at the timeline's current frame.
    bool Action(const std::string& word) {
        // Reads one step from `words` and `rest`, which must both begin at the step itself; for a
        // step after `at`, Line rewrites them before calling this.
        if (word == "set") {
            double value = 0;
            if (words.size() != 3 || !ParseNumber(words[2], &value)) return Expected("set NAME VALUE");
            Step& step = Add(StepKind::SetVar);
            step.name = words[1];
            step.value = value;
        } else if (word == "key") {
            uint32_t id = 0, value = 0;
            bool named = false;
            for (const KeyName& key : KEY_NAMES) {
                if (words.size() > 1 && words[1] == key.name) {
                    id = key.id;
                    named = true;
                }
            }
            // A name found in the table must not go on to ParseUnsigned, which would refuse it and
            // also overwrite the id just found. Without a third word the value stays 0.
            if (words.size() < 2 || words.size() > 3 || (!named && !ParseUnsigned(words[1], &id)) ||
                (words.size() == 3 && !ParseUnsigned(words[2], &value))) {
                return Expected("key ID [VALUE] (ID a number, 0x..., or a KEY_ name)");
            }
            Step& step = Add(StepKind::Key);
            step.id = id;
            step.data = value;
        } else if (word == "pause") {
            if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) return Expected("pause on|off");
            Add(StepKind::Pause).flag = words[1] == "on";
        } else if (word == "simvar" || word == "aircraft") {
            return SimVar(word);
        } else if (word == "simevent" || word == "sysevent") {
            uint32_t data = 0;
            if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && !ParseUnsigned(words[2], &data))) {
                return Expected(word + " NAME [DATA]");
            }
            Step& step = Add(word == "simevent" ? StepKind::SimEvent : StepKind::SysEvent);
            step.name = words[1];
            step.data = data;
        } else if (word == "autostart") {
            if (words.size() != 1) return Expected("autostart alone");
            // A shorthand: the step is the same as the one `simevent ENGINE_AUTO_START` gives.
            Add(StepKind::SimEvent).name = "ENGINE_AUTO_START";
        } else if (word == "print" || word == "stop" || word == "start" || word == "restart") {
            if (words.size() != 1) return Expected(word + " alone");
            Add(word == "print" ? StepKind::Print : word == "stop" ? StepKind::Stop
                : word == "start" ? StepKind::Start : StepKind::Restart);
        } else if (word == "expect") {
            return Expect();
        } else {
            return Expected("a step (set, key, pause, simvar, aircraft, simevent, sysevent, autostart, "
                            "stop, start, restart, expect, print, frames, wait, at, end) or a setting, not '" +
                            word + "'");
        }
        return true;
    }

    // Both forms end in the same kind of step; `aircraft` only looks up the variable's name in
    // AIRCRAFT_VALUES first.
    bool SimVar(const std::string& word) {
        double value = 0;
        if (word == "aircraft") {
            const char* simVar = nullptr;
            for (const AircraftValue& a : AIRCRAFT_VALUES) {
                if (words.size() > 1 && words[1] == a.name) simVar = a.simVar;
            }
            if (words.size() != 3 || simVar == nullptr || !ParseNumber(words[2], &value)) {
                return Expected("aircraft g|battery|fuel-selector VALUE");
            }
            Step& step = Add(StepKind::SimVar);
            step.name = simVar;
            step.value = value;
            return true;
        }
        // The value is the last word and everything between it and `simvar` is the name: `simvar G
        // FORCE 1.2` sets "G FORCE" to 1.2. Words are joined with one space, however many were
        // written.
        if (words.size() < 3 || !ParseNumber(words.back(), &value)) return Expected("simvar NAME VALUE");
        std::string variable = words[1];
        for (size_t i = 2; i + 1 < words.size(); ++i) variable += " " + words[i];
        Step& step = Add(StepKind::SimVar);
        step.name = variable;
        step.value = value;
        return true;
    }

    // Reads one line of the file. Blank lines and those starting with # or ; are passed over,
    // though they still count in the line numbers; a # further along is part of the line.
    bool Line(const std::string& raw) {
        std::string text = Trim(raw);
        if (text.empty() || text[0] == '#' || text[0] == ';') return true;
        words.clear();
        std::istringstream in(text);
        for (std::string w; in >> w;) words.push_back(w);
        std::string word = words[0];
        rest = Trim(text.substr(word.size()));
        // Remembers how many steps there were, so that the loop at the end can give the line's
        // text to whatever this line added.
        size_t before = scenario.steps.size();
        bool handled = false;
        if (!Setting(word, &handled)) return false;
        if (handled) return true;
        // Set for any line that is not a setting, `frames`, `wait` and `at` included, even before
        // the line has been read.
        timeline = true;
        if (word == "frames" || word == "wait" || word == "end") {
            if (!Advance(word)) return false;
        } else if (word == "at") {
            if (words.size() < 2) return Expected("at TIME [STEP]");
            std::vector<std::string> all = words;
            // Advance expects exactly a word and a time, so it is shown only those two; the step's
            // own words are put in place afterwards.
            words = {"at", all[1]};
            if (!Advance("at")) return false;
            if (all.size() == 2) return true;
            words.assign(all.begin() + 2, all.end());
            // Finds the rest again in the raw text to keep the spacing inside quotes. For `at 2s
            // expect box "A  B"` the search starts after `at`, finds `2s` and leaves `expect box
            // "A  B"`; the next line drops `expect`, as if the step stood on a line of its own.
            rest = Trim(text.substr(text.find(all[1], 2) + all[1].size()));
            rest = Trim(rest.substr(words[0].size()));
            if (!Action(words[0])) return false;
        } else if (!Action(word)) {
            return false;
        }
        // Keeps the whole trimmed line with the step, including any `at TIME` in front of it.
        for (size_t i = before; i < scenario.steps.size(); ++i) scenario.steps[i].text = text;
        return true;
    }
};

}  // namespace

// Fills the scenario line by line. On failure it returns false with the message in `*error`, and
// the scenario keeps what the lines before the bad one had set, so it should not be run. `folder`
// is put directly in front of relative names and must end with a slash unless it is empty.
bool ParseScenarioText(const std::string& text, const std::string& name, const std::string& folder,
                       Scenario* scenario, std::string* error) {
    scenario->file = name;
    scenario->folder = folder;
    Parser parser{*scenario, name};
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        ++parser.line;
        if (!parser.Line(raw)) {
            *error = parser.error;
            return false;
        }
    }
    // The run lasts at least until the timeline's last place. A sound span may already have pushed
    // endFrame further, so it is raised here but not lowered.
    if (parser.frame > scenario->endFrame) scenario->endFrame = parser.frame;
    return true;
}

bool ParseScenarioFile(const std::string& path, Scenario* scenario, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = path + ": cannot open the scenario file";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    // Files the scenario names are beside it, wherever the run starts from.
    char full[MAX_PATH] = "";
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // The call gives 0 on failure and the size it needs when the buffer is too small; in both
    // cases the path is used as it was given. Messages use the given path either way.
    std::string absolute = length > 0 && length < MAX_PATH ? full : path;
    size_t slash = absolute.find_last_of("\\/");
    // Keeps the slash at the end, so that a file name can simply be appended. A path without one
    // gives an empty folder, which leaves names relative to the current directory.
    std::string folder = slash == std::string::npos ? "" : absolute.substr(0, slash + 1);
    return ParseScenarioText(text.str(), path, folder, scenario, error);
}

}  // namespace panelhost
