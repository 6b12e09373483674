// Reading a scenario's timeline: `frames`, `wait`, `at` and `end` move it on,
// and every other line is one step at the frame where it stands (set, key,
// pause, simvar, aircraft, simevent, sysevent, simquit, autostart, print,
// stop, start, restart; `expect` is read by the expectations' part). Holds
// no state.
#include "../../../host_sdk/key_events.h"
#include "scenario_parsing.h"

#include <math.h>   // INFINITY, NAN
#include <stdio.h>  // snprintf

#include <sstream>

namespace panelhost {

namespace {

// Key events a scenario may name instead of giving their numbers.
struct KeyName {
    const char* name;
    uint32_t id;
};
#define KEY_NAME(name, id) {#name, name},
const KeyName KEY_NAMES[] = {SIMULATOR_KEY_EVENTS(KEY_NAME)};
#undef KEY_NAME

// The aircraft values a scenario sets by a short name, and their A: variables.
struct AircraftValue {
    const char* name;
    const char* simVar;
};
const AircraftValue AIRCRAFT_VALUES[] = {
    {"g", "G FORCE"},
    {"battery", "ELECTRICAL BATTERY VOLTAGE"},
    {"fuel-selector", "FUEL TANK SELECTOR:1"},
};

// Two written times closer than this are the same: a time is read to far
// finer than a microsecond, and sums of them (wait) round in the last digits.
constexpr double TIME_SLACK_SECONDS = 1e-9;

bool Beyond(ParseContext* c, double seconds, const std::string& word) {
    if (seconds <= MAX_SCENARIO_SECONDS + TIME_SLACK_SECONDS) return false;
    char limit[200];
    snprintf(limit, sizeof(limit), "a timeline of at most %.0fs (24 hours, the longest a scenario runs); %s takes it "
             "to %.3fs", MAX_SCENARIO_SECONDS, word.c_str(), seconds);
    c->Expected(limit);
    return true;
}

bool MoveToTime(ParseContext* c, double seconds, const std::string& word) {
    if (Beyond(c, seconds, word)) return false;
    c->seconds = seconds;
    c->frame = c->scenario.FirstFrameAt(seconds);
    return true;
}

// A frame number's time is the frame's own.
bool MoveToFrame(ParseContext* c, double frame, const std::string& word) {
    if (Beyond(c, frame * c->scenario.FrameSeconds(), word)) return false;
    c->frame = static_cast<int>(frame);
    c->seconds = c->scenario.TimeOf(c->frame);
    return true;
}

// The timeline moves on: `frames N` and `wait N` by frames, `wait TIME` by
// its time from where it stands as written, `at` and `end` to a time never
// before it. It stands at the first frame at or after its written time.
bool Advance(ParseContext* c, const std::string& word) {
    const std::vector<std::string>& words = c->words;
    if (word == "frames") {
        uint32_t count = 0;
        bool digits = words.size() == 2 && words[1].find_first_not_of("0123456789") == std::string::npos;
        if (words.size() > 2) return c->ExpectedAt(2, "the line's end after the count", "frames N");
        if (!digits || !ParseUnsigned(words[1], &count)) return c->ExpectedAt(1, "a count of frames (digits)", "frames N");
        return MoveToFrame(c, static_cast<double>(c->frame) + count, words[1]);
    }
    double seconds = 0;
    int frame = 0;
    std::string form = word + " TIME (2.5s, 250ms or a number of frames)";
    if (words.size() < 2) return c->ExpectedAt(1, "a time after '" + word + "'", form);
    if (words.size() > 2) return c->ExpectedAt(2, "the line's end after the time", form);
    if (!c->ReadTime(words[1], &seconds, &frame)) return false;
    bool frames = words[1].back() != 's';
    if (word == "wait") {
        if (frames) return MoveToFrame(c, static_cast<double>(c->frame) + frame, words[1]);
        return MoveToTime(c, c->seconds + seconds, words[1]);
    }
    if (seconds < c->seconds - TIME_SLACK_SECONDS) {
        return c->Expected("a time not before the previous step's (" + words[1] + " is earlier)");
    }
    if (frames) return MoveToFrame(c, frame, words[1]);
    return MoveToTime(c, seconds, words[1]);
}

bool Key(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
    uint32_t id = 0, value = 0;
    bool named = false;
    for (const KeyName& key : KEY_NAMES) {
        if (words.size() > 1 && words[1] == key.name) {
            id = key.id;
            named = true;
        }
    }
    const char* form = "key ID [VALUE]";
    if (words.size() < 2 || (!named && !ParseUnsigned(words[1], &id))) {
        return c->ExpectedAt(1, "a key: a number, 0x... or a KEY_ name", form);
    }
    if (words.size() > 2 && !ParseUnsigned(words[2], &value)) return c->ExpectedAt(2, "the key's value, a whole number", form);
    if (words.size() > 3) return c->ExpectedAt(3, "the line's end after the value", form);
    Step& step = c->Add(StepKind::Key);
    step.id = id;
    step.data = value;
    return true;
}

bool SimVar(ParseContext* c, const std::string& word) {
    const std::vector<std::string>& words = c->words;
    double value = 0;
    if (word == "aircraft") {
        const char* simVar = nullptr;
        for (const AircraftValue& a : AIRCRAFT_VALUES) {
            if (words.size() > 1 && words[1] == a.name) simVar = a.simVar;
        }
        const char* form = "aircraft g|battery|fuel-selector VALUE";
        if (simVar == nullptr) return c->ExpectedAt(1, "g, battery or fuel-selector", form);
        if (words.size() < 3 || !ParseNumber(words[2], &value)) return c->ExpectedAt(2, "a number", form);
        if (words.size() > 3) return c->ExpectedAt(3, "the line's end after the value", form);
        Step& step = c->Add(StepKind::SimVar);
        step.name = simVar;
        step.value = value;
        return true;
    }
    if (words.size() < 2) return c->ExpectedAt(1, "a simulator variable's name", "simvar NAME VALUE");
    if (words.size() < 3 || !ParseNumber(words.back(), &value)) {
        return c->ExpectedAt(words.size() < 3 ? 2 : words.size() - 1, "a number at the line's end", "simvar NAME VALUE");
    }
    std::string variable = words[1];
    for (size_t i = 2; i + 1 < words.size(); ++i) variable += " " + words[i];
    Step& step = c->Add(StepKind::SimVar);
    step.name = variable;
    step.value = value;
    return true;
}

// A panel may write what no decimal number says (a gauge's division by
// zero): a recorded flight keeps it as nan, inf or -inf.
bool ParseVariableValue(const std::string& word, double* value) {
    if (word == "nan") *value = NAN;
    else if (word == "inf") *value = INFINITY;
    else if (word == "-inf") *value = -INFINITY;
    else return ParseNumber(word, value);
    return true;
}

// `set NAME VALUE`; a name that holds spaces ("Old Volume Control", which
// the module reads at every update) is written in quotes.
bool Set(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
    const char* form = "set NAME VALUE";
    if (words.size() < 2) return c->ExpectedAt(1, "a variable's name", form);
    std::string name = words[1];
    std::vector<std::string> after(words.begin() + 2, words.end());
    if (name[0] == '"') {
        size_t close = c->rest.find('"', 1);
        if (close == std::string::npos || close == 1) return c->ExpectedAt(1, "a name in quotes that ends with a quote", form);
        name = c->rest.substr(1, close - 1);
        std::istringstream rest(c->rest.substr(close + 1));
        after.clear();
        for (std::string w; rest >> w;) after.push_back(w);
    }
    size_t valueAt = words.size() - after.size();
    double value = 0;
    if (after.empty() || !ParseVariableValue(after[0], &value)) return c->ExpectedAt(valueAt, "a number", form);
    if (after.size() > 1) return c->ExpectedAt(valueAt + 1, "the line's end after the value", form);
    Step& step = c->Add(StepKind::SetVar);
    step.name = name;
    step.value = value;
    return true;
}

bool Event(ParseContext* c, const std::string& word) {
    const std::vector<std::string>& words = c->words;
    uint32_t data = 0;
    std::string form = word + " NAME [DATA]";
    if (words.size() < 2) return c->ExpectedAt(1, "an event's name", form);
    if (words.size() > 2 && !ParseUnsigned(words[2], &data)) return c->ExpectedAt(2, "the event's data, a whole number", form);
    if (words.size() > 3) return c->ExpectedAt(3, "the line's end after the data", form);
    Step& step = c->Add(word == "simevent" ? StepKind::SimEvent : StepKind::SysEvent);
    step.name = words[1];
    step.data = data;
    return true;
}

// One step at the timeline's current frame.
bool Action(ParseContext* c, const std::string& word) {
    const std::vector<std::string>& words = c->words;
    if (word == "set") {
        return Set(c);
    } else if (word == "key") {
        return Key(c);
    } else if (word == "pause") {
        if (words.size() < 2 || (words[1] != "on" && words[1] != "off")) return c->ExpectedAt(1, "on or off", "pause on|off");
        if (words.size() > 2) return c->ExpectedAt(2, "the line's end after '" + words[1] + "'", "pause on|off");
        c->Add(StepKind::Pause).pauseOn = words[1] == "on";
    } else if (word == "simvar" || word == "aircraft") {
        return SimVar(c, word);
    } else if (word == "simevent" || word == "sysevent") {
        return Event(c, word);
    } else if (word == "autostart") {
        if (words.size() != 1) return c->ExpectedAt(1, "nothing after 'autostart'");
        c->Add(StepKind::SimEvent).name = "ENGINE_AUTO_START";
    } else if (word == "simquit") {
        if (words.size() != 1) return c->ExpectedAt(1, "nothing after 'simquit'");
        c->Add(StepKind::SimQuit);
    } else if (word == "print" || word == "stop" || word == "start" || word == "restart") {
        if (words.size() != 1) return c->ExpectedAt(1, "nothing after '" + word + "'");
        c->Add(word == "print" ? StepKind::Print : word == "stop" ? StepKind::Stop
               : word == "start" ? StepKind::Start : StepKind::Restart);
    } else if (word == "expect") {
        return ParseExpectation(c);
    } else {
        return c->Expected("a step (set, key, pause, simvar, aircraft, simevent, sysevent, simquit, autostart, "
                           "stop, start, restart, expect, print, frames, wait, at, end) or a setting, not '" +
                           word + "'");
    }
    return true;
}

// `at TIME [STEP]`: the timeline moved on, then the step read as a line of its own.
bool At(ParseContext* c, const std::string& text) {
    std::vector<std::string> all = c->words;
    if (all.size() < 2) return c->ExpectedAt(1, "a time after 'at'", "at TIME [STEP]");
    c->words = {"at", all[1]};
    if (!Advance(c, "at")) return false;
    if (all.size() == 2) return true;
    c->words.assign(all.begin() + 2, all.end());
    std::string rest = Trim(text.substr(text.find(all[1], 2) + all[1].size()));
    c->rest = Trim(rest.substr(c->words[0].size()));
    return Action(c, c->words[0]);
}

}  // namespace

bool ParseTimelineLine(ParseContext* c, const std::string& text) {
    const std::string word = c->words[0];
    if (word == "frames" || word == "wait" || word == "end") return Advance(c, word);
    if (word == "at") return At(c, text);
    return Action(c, word);
}

}  // namespace panelhost
