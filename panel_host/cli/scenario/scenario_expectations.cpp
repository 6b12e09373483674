// Reading a scenario's expectations: `expect` a panel or simulator variable
// against a value (at a moment, or a panel variable over a span), a box
// shown or not, the module's start-up notice, sound or silence over a span, a sound of the INI playing,
// looping or stopped, the span's level, a sound's playback rate. Each is a
// step at the timeline's current frame; a span also stretches the run to
// its end. A sound is named as the INI names it and found there now, so
// that a name it does not know refuses the file. Holds no state.
#include "scenario_parsing.h"

#include <stdio.h>  // snprintf

namespace panelhost {

namespace {

const char* const VALUE_FORM = "expect NAME OP VALUE [within TOLERANCE] [from TIME to TIME]";
const char* const SIMVAR_FORM = "expect simvar NAME OP VALUE [within TOLERANCE]";
const char* const LEVEL_FORM = "expect level [left|right] OP DBFS from TIME to TIME [within DB]";
const char* const RATE_FORM = "expect rate SOUND OP HZ [from TIME to TIME]";
const char* const STATE_FORM = "expect playing|looping|stopped SOUND from TIME to TIME";
const char* const SOUND_FORM = "expect sound|silence [left|right] from TIME to TIME";
const char* const OPERATORS = "an operator (== != < > <= >=)";

bool IsOperator(const std::string& word) {
    return word == "==" || word == "!=" || word == "<" || word == ">" || word == "<=" || word == ">=";
}

// An operator where the line's word `at` stands, else refused quoting it
// (a lone `=` is told how to compare); `after` names what came before.
bool ReadOperator(ParseContext* c, size_t at, const std::string& after, const char* form) {
    if (at < c->words.size() && IsOperator(c->words[at])) return true;
    std::string what = std::string(OPERATORS) + " after " + after;
    if (at < c->words.size() && c->words[at] == "=") {
        return c->Expected(what + ", not '=' (== compares for equality); " + form);
    }
    return c->ExpectedAt(at, what, form);
}

// A number where the line's word `at` stands, else refused quoting it.
bool ReadNumber(ParseContext* c, size_t at, const std::string& what, const char* form, double* value) {
    if (at < c->words.size() && ParseNumber(c->words[at], value)) return true;
    return c->ExpectedAt(at, what, form);
}

// `from T1 to T2` at the line's word `at`, its times as written; refused
// quoting the word that is not where it should be.
bool ReadFromTo(ParseContext* c, size_t at, const char* form, std::string* from, std::string* to) {
    const std::vector<std::string>& words = c->words;
    if (at >= words.size() || words[at] != "from") return c->ExpectedAt(at, "'from TIME to TIME'", form);
    if (at + 1 >= words.size()) return c->ExpectedAt(at + 1, "a time after 'from'", form);
    if (at + 2 >= words.size() || words[at + 2] != "to") return c->ExpectedAt(at + 2, "'to' after 'from " + words[at + 1] + "'", form);
    if (at + 3 >= words.size()) return c->ExpectedAt(at + 3, "a time after 'to'", form);
    *from = words[at + 1];
    *to = words[at + 3];
    return true;
}

// What may follow an expectation's value: `within TOL` and `from T1 to T2`, in either order.
struct Tail {
    bool within = false;
    size_t withinAt = 0;  // the word `within` stands at
    double tolerance = 0;
    bool span = false;
    std::string from, to;  // as written
};

bool ReadTail(ParseContext* c, size_t at, const char* form, Tail* tail) {
    const std::vector<std::string>& words = c->words;
    while (at < words.size()) {
        if (words[at] == "within" && !tail->within) {
            if (!ReadNumber(c, at + 1, "a tolerance (a number, 0 or more) after 'within'", form, &tail->tolerance) ||
                tail->tolerance < 0) {
                return c->ExpectedAt(at + 1, "a tolerance (a number, 0 or more) after 'within'", form);
            }
            tail->within = true;
            tail->withinAt = at;
            at += 2;
        } else if (words[at] == "from" && !tail->span) {
            if (!ReadFromTo(c, at, form, &tail->from, &tail->to)) return false;
            tail->span = true;
            at += 4;
        } else {
            std::string more = !tail->within && !tail->span ? "'within TOLERANCE', 'from TIME to TIME'"
                               : tail->within && tail->span  ? "nothing more"
                               : tail->within                ? "'from TIME to TIME'"
                                                             : "'within TOLERANCE'";
            return c->ExpectedAt(at, tail->within && tail->span ? "the line's end" : more + " or the line's end", form);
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

// The quoted text of `expect box "TEXT"` and `expect no box "TEXT"` (the
// line after `box`), "\n" standing for a line break; refused quoting what
// stands where a quote should.
bool QuotedText(ParseContext* c, const std::string& from, const char* form, std::string* text) {
    size_t open = from.find('"');
    size_t close = from.rfind('"');
    std::string before = Trim(from.substr(0, open));
    if (open == std::string::npos || !before.empty()) {
        std::string found = from.empty() ? ", but the line ends" : ", not '" + (before.empty() ? from : before) + "'";
        return c->Expected(std::string("a text in double quotes after 'box'") + found + "; " + form);
    }
    if (close == open) return c->Expected(std::string("a closing quote after the box's text, but the line ends; ") + form);
    std::string after = Trim(from.substr(close + 1));
    if (!after.empty()) return c->Expected("the line's end after the closing quote, not '" + after + "'; " + form);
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

// The line after its word `box`.
std::string AfterBox(const ParseContext& c) {
    size_t box = c.rest.find("box");
    return Trim(c.rest.substr(box + 3));
}

bool ExpectBox(ParseContext* c) {
    std::string text;
    if (!QuotedText(c, AfterBox(*c), "expect box \"TEXT\"", &text)) return false;
    c->Add(StepKind::ExpectBox).name = text;
    return true;
}

// expect no box, or expect no box "TEXT": none at all (but the module's
// start-up notice), or none whose text holds TEXT.
bool ExpectNoBox(ParseContext* c) {
    if (c->words.size() == 3) {
        c->Add(StepKind::ExpectNoBox);
        return true;
    }
    std::string text;
    if (!QuotedText(c, AfterBox(*c), "expect no box [\"TEXT\"]", &text)) return false;
    if (text.empty()) return c->Expected("a text to look for between the quotes; expect no box [\"TEXT\"]");
    c->Add(StepKind::ExpectNoBox).name = text;
    return true;
}

// expect notice: the module's start-up notice was shown.
bool ExpectNotice(ParseContext* c) {
    if (c->words.size() != 2) return c->ExpectedAt(2, "the line's end after 'notice'", "expect notice");
    c->Add(StepKind::ExpectNotice);
    return true;
}

bool ExpectValue(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
    size_t at = 1;
    bool simVar = words.size() > 1 && words[1] == "simvar";
    const char* form = simVar ? SIMVAR_FORM : VALUE_FORM;
    if (simVar) ++at;
    std::string variable;
    if (!simVar && at < words.size()) variable = words[at++];
    for (; simVar && at < words.size() && !IsOperator(words[at]); ++at) variable += (variable.empty() ? "" : " ") + words[at];
    if (variable.empty()) return c->ExpectedAt(at, simVar ? "a simulator variable's name" : "a variable's name", form);
    if (!ReadOperator(c, at, "'" + variable + "'", form)) return false;
    std::string op = words[at];
    double value = 0;
    Tail tail;
    if (!ReadNumber(c, at + 1, "a number after '" + op + "'", form, &value) || !ReadTail(c, at + 2, form, &tail)) {
        return false;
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
    size_t at = 2;
    int channel = ReadChannel(words, &at);
    std::string from, to;
    if (at == 2 && (at >= words.size() || words[at] != "from")) {
        return c->ExpectedAt(at, "left, right or 'from TIME to TIME'", SOUND_FORM);
    }
    if (!ReadFromTo(c, at, SOUND_FORM, &from, &to)) return false;
    if (words.size() > at + 4) return c->ExpectedAt(at + 4, "the line's end after the span", SOUND_FORM);
    Span span;
    if (!ReadSpan(c, from, to, &span)) return false;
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
    if (words.size() < 3 || from == 3) return c->ExpectedAt(2, "a sound of the INI (its key, control variable or file)", STATE_FORM);
    if (from == 2) return c->ExpectedAt(words.size(), "'from TIME to TIME' after the sound", STATE_FORM);
    std::string fromWord, toWord;
    if (!ReadFromTo(c, from - 1, STATE_FORM, &fromWord, &toWord)) return false;
    if (words.size() > from + 3) return c->ExpectedAt(from + 3, "the line's end after the span", STATE_FORM);
    std::string written = words[2];
    for (size_t i = 3; i + 1 < from; ++i) written += " " + words[i];
    std::string key;
    Span span;
    if (!c->ResolveSound(written, &key) || !ReadSpan(c, fromWord, toWord, &span)) return false;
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
    if (!(at < words.size() && IsOperator(words[at]))) {
        return at == 2 ? c->ExpectedAt(at, std::string("left, right or ") + OPERATORS, LEVEL_FORM)
                       : ReadOperator(c, at, "'" + words[at - 1] + "'", LEVEL_FORM);
    }
    if (!ReadNumber(c, at + 1, "a level in dBFS (a number) after '" + words[at] + "'", LEVEL_FORM, &dbfs) ||
        !ReadTail(c, at + 2, LEVEL_FORM, &tail)) {
        return false;
    }
    if (!tail.span) return c->ExpectedAt(words.size(), "a span, 'from TIME to TIME' (a level is measured over one)", LEVEL_FORM);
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
    if (op == 2) return c->ExpectedAt(2, "a sound of the INI (its key, control variable or file)", RATE_FORM);
    if (op >= words.size()) return ReadOperator(c, words.size(), "the sound", RATE_FORM);
    double hz = 0;
    Tail tail;
    if (!ReadNumber(c, op + 1, "a rate in Hz (a number) after '" + words[op] + "'", RATE_FORM, &hz) ||
        !ReadTail(c, op + 2, RATE_FORM, &tail)) {
        return false;
    }
    if (tail.within) return c->ExpectedAt(tail.withinAt, "'from TIME to TIME' or the line's end (a rate is compared exactly)", RATE_FORM);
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
    if (words.size() < 2) {
        return c->ExpectedAt(1, "what to expect: a variable, simvar, box, no box, notice, sound, silence, playing, "
                                "looping, stopped, level or rate", VALUE_FORM);
    }
    if (NamesVariable(words)) return ExpectValue(c);
    const std::string& what = words[1];
    if (what == "sound" || what == "silence") return ExpectSound(c);
    if (what == "no" && words.size() >= 3 && words[2] == "box") return ExpectNoBox(c);
    if (what == "box") return ExpectBox(c);
    if (what == "notice") return ExpectNotice(c);
    if (what == "playing" || what == "looping" || what == "stopped") return ExpectState(c);
    if (what == "level") return ExpectLevel(c);
    if (what == "rate") return ExpectRate(c);
    return ExpectValue(c);
}

}  // namespace panelhost
