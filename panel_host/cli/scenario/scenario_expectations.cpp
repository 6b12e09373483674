// Reading a scenario's expectations: `expect` a panel or simulator variable
// against a value (at a moment, or a panel variable over a span), a box
// shown or not, sound or silence over a span, a sound of the INI playing,
// looping or stopped, the span's level, a sound's playback rate. Each is a
// step at the timeline's current frame; a span also stretches the run to
// its end. A sound is named as the INI names it and found there now, so
// that a name it does not know refuses the file. Holds no state.
#include "scenario_parsing.h"

#include <stdio.h>  // snprintf

namespace panelhost {

namespace {

const char* const VALUE_FORM = "expect NAME OP VALUE [within TOLERANCE] [from TIME to TIME] (OP: == != < > <= >=)";
const char* const LEVEL_FORM = "expect level [left|right] OP DBFS from TIME to TIME [within DB] (OP: == != < > <= >=)";
const char* const RATE_FORM = "expect rate SOUND OP HZ [from TIME to TIME] (OP: == != < > <= >=)";
const char* const STATE_FORM = "expect playing|looping|stopped SOUND from TIME to TIME";

bool IsOperator(const std::string& word) {
    return word == "==" || word == "!=" || word == "<" || word == ">" || word == "<=" || word == ">=";
}

// What may follow an expectation's value: `within TOL` and `from T1 to T2`, in either order.
struct Tail {
    bool within = false;
    double tolerance = 0;
    bool span = false;
    std::string from, to;  // as written
};

bool ReadTail(ParseContext* c, size_t at, const char* form, Tail* tail) {
    const std::vector<std::string>& words = c->words;
    while (at < words.size()) {
        if (words[at] == "within" && !tail->within && at + 1 < words.size()) {
            if (!ParseNumber(words[at + 1], &tail->tolerance) || tail->tolerance < 0) return c->Expected(form);
            tail->within = true;
            at += 2;
        } else if (words[at] == "from" && !tail->span && at + 3 < words.size() && words[at + 2] == "to") {
            tail->span = true;
            tail->from = words[at + 1];
            tail->to = words[at + 3];
            at += 4;
        } else {
            return c->Expected(form);
        }
    }
    return true;
}

struct Span {
    bool given = false;
    double from = 0, to = 0;
};

// The span [from, to); the run lasts at least to its end.
bool ReadSpan(ParseContext* c, const std::string& fromWord, const std::string& toWord, Span* span) {
    int fromFrame = 0, toFrame = 0;
    if (!c->ReadTime(fromWord, &span->from, &fromFrame) || !c->ReadTime(toWord, &span->to, &toFrame)) return false;
    if (span->to <= span->from) return c->Expected("a span whose end comes after its start");
    span->given = true;
    Scenario& scenario = c->scenario;
    if (toFrame > scenario.endFrame) scenario.endFrame = toFrame;
    return true;
}

// An expectation at the timeline's current frame, over the span when one is given.
Step& AddExpectation(ParseContext* c, StepKind kind, const Span& span) {
    Step& step = c->Add(kind);
    step.span = span.given;
    step.fromSeconds = span.from;
    step.toSeconds = span.to;
    return step;
}

// `left` or `right` where it stands, moving past it; else both channels.
int ReadChannel(const std::vector<std::string>& words, size_t* at) {
    if (*at >= words.size() || (words[*at] != "left" && words[*at] != "right")) return CHANNEL_BOTH;
    return words[(*at)++] == "left" ? CHANNEL_LEFT : CHANNEL_RIGHT;
}

// A span judged frame by frame holds at least one frame.
bool HoldsAFrame(ParseContext* c, const Span& span) {
    const Scenario& scenario = c->scenario;
    if (scenario.FirstFrameAt(span.to) > scenario.FirstFrameAt(span.from)) return true;
    char what[160];
    snprintf(what, sizeof(what), "a span that holds a frame (frames are %.4g ms apart)", scenario.frameMs);
    return c->Expected(what);
}

// The quoted text of `expect box "TEXT"` and `expect no box "TEXT"`, "\n"
// standing for a line break.
bool QuotedText(ParseContext* c, const std::string& from, const char* form, std::string* text) {
    size_t open = from.find('"');
    size_t close = from.rfind('"');
    if (open == std::string::npos || close == open || Trim(from.substr(close + 1)) != "") return c->Expected(form);
    for (size_t i = open + 1; i < close; ++i) {
        if (from[i] == '\\' && i + 1 < close && from[i + 1] == 'n') {
            *text += '\n';
            ++i;
        } else {
            *text += from[i];
        }
    }
    return true;
}

bool ExpectBox(ParseContext* c) {
    std::string text;
    if (!QuotedText(c, c->rest, "expect box \"TEXT\"", &text)) return false;
    c->Add(StepKind::ExpectBox).name = text;
    return true;
}

// expect no box, or expect no box "TEXT": none at all, or none whose text holds TEXT.
bool ExpectNoBox(ParseContext* c) {
    if (c->words.size() == 3) {
        c->Add(StepKind::ExpectNoBox);
        return true;
    }
    std::string text;
    size_t box = c->rest.find("box");
    if (!QuotedText(c, c->rest.substr(box + 3), "expect no box [\"TEXT\"]", &text)) return false;
    if (text.empty()) return c->Expected("expect no box [\"TEXT\"] (a text to look for)");
    c->Add(StepKind::ExpectNoBox).name = text;
    return true;
}

bool ExpectValue(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
    size_t at = 1;
    bool simVar = words.size() > 1 && words[1] == "simvar";
    if (simVar) ++at;
    std::string variable;
    for (; at < words.size() && !IsOperator(words[at]); ++at) variable += (variable.empty() ? "" : " ") + words[at];
    if (variable.empty() || at >= words.size()) return c->Expected(VALUE_FORM);
    if (!simVar && variable.find(' ') != std::string::npos) return c->Expected(VALUE_FORM);
    std::string op = words[at];
    double value = 0;
    Tail tail;
    if (at + 1 >= words.size() || !ParseNumber(words[at + 1], &value) || !ReadTail(c, at + 2, VALUE_FORM, &tail)) {
        return c->Expected(VALUE_FORM);
    }
    if (simVar && tail.span) {
        return c->Expected("expect simvar NAME OP VALUE [within TOLERANCE]: a simulator variable is judged at a "
                           "moment, not over a span");
    }
    Span span;
    if (tail.span && (!ReadSpan(c, tail.from, tail.to, &span) || !HoldsAFrame(c, span))) return false;
    Step& added = AddExpectation(c, StepKind::ExpectValue, span);
    added.name = variable;
    added.simVar = simVar;
    added.op = op;
    added.value = value;
    added.tolerance = tail.tolerance;
    return true;
}

bool ExpectSound(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
    const char* form = "expect sound|silence [left|right] from TIME to TIME";
    size_t at = 2;
    int channel = ReadChannel(words, &at);
    if (words.size() != at + 4 || words[at] != "from" || words[at + 2] != "to") return c->Expected(form);
    Span span;
    if (!ReadSpan(c, words[at + 1], words[at + 3], &span)) return false;
    Step& added = AddExpectation(c, StepKind::ExpectSound, span);
    added.wantSound = words[1] == "sound";
    added.channel = channel;
    return true;
}

// expect playing|looping|stopped SOUND from T1 to T2 (SOUND may hold spaces, as a file's name).
bool ExpectState(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
    size_t from = words.size();
    while (from > 2 && words[from - 1] != "from") --from;
    if (from <= 3 || words.size() != from + 3 || words[from + 1] != "to") return c->Expected(STATE_FORM);
    std::string written = words[2];
    for (size_t i = 3; i + 1 < from; ++i) written += " " + words[i];
    std::string key;
    Span span;
    if (!c->ResolveSound(written, &key) || !ReadSpan(c, words[from], words[from + 2], &span)) return false;
    Step& added = AddExpectation(c, StepKind::ExpectState, span);
    added.state = words[1];
    added.sound = written;
    added.soundKey = key;
    return true;
}

bool ExpectLevel(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
    size_t at = 2;
    int channel = ReadChannel(words, &at);
    double dbfs = 0;
    Tail tail;
    if (at + 1 >= words.size() || !IsOperator(words[at]) || !ParseNumber(words[at + 1], &dbfs) ||
        !ReadTail(c, at + 2, LEVEL_FORM, &tail) || !tail.span) {
        return c->Expected(LEVEL_FORM);
    }
    Span span;
    if (!ReadSpan(c, tail.from, tail.to, &span)) return false;
    Step& added = AddExpectation(c, StepKind::ExpectLevel, span);
    added.channel = channel;
    added.op = words[at];
    added.value = dbfs;
    added.tolerance = tail.tolerance;
    return true;
}

bool ExpectRate(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
    size_t op = 2;
    while (op < words.size() && !IsOperator(words[op])) ++op;
    double hz = 0;
    Tail tail;
    if (op == 2 || op + 1 >= words.size() || !ParseNumber(words[op + 1], &hz) ||
        !ReadTail(c, op + 2, RATE_FORM, &tail) || tail.within) {
        return c->Expected(RATE_FORM);
    }
    std::string written = words[2];
    for (size_t i = 3; i < op; ++i) written += " " + words[i];
    std::string key;
    Span span;
    if (!c->ResolveSound(written, &key) || (tail.span && !ReadSpan(c, tail.from, tail.to, &span))) return false;
    Step& added = AddExpectation(c, StepKind::ExpectRate, span);
    added.sound = written;
    added.soundKey = key;
    added.op = words[op];
    added.value = hz;
    return true;
}

// A word that starts another kind of expectation, followed by an operator,
// is a panel variable of that name (a variable called "rate" is compared as
// any other); `level` with a span is always the sound's level.
bool NamesVariable(const std::vector<std::string>& words) {
    if (words.size() < 3 || !IsOperator(words[2])) return false;
    if (words[1] != "level") return true;
    for (const std::string& word : words) {
        if (word == "from") return false;
    }
    return true;
}

}  // namespace

bool ParseExpectation(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
    if (words.size() < 2) return c->Expected(VALUE_FORM);
    if (NamesVariable(words)) return ExpectValue(c);
    const std::string& what = words[1];
    if (what == "sound" || what == "silence") return ExpectSound(c);
    if (what == "no" && words.size() >= 3 && words[2] == "box") return ExpectNoBox(c);
    if (what == "box") return ExpectBox(c);
    if (what == "playing" || what == "looping" || what == "stopped") return ExpectState(c);
    if (what == "level") return ExpectLevel(c);
    if (what == "rate") return ExpectRate(c);
    return ExpectValue(c);
}

}  // namespace panelhost
