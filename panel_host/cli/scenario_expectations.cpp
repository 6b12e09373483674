// Reading a scenario's expectations: `expect` a panel or simulator variable
// against a value, a box shown or none, sound or silence over a span. Each
// is a step at the timeline's current frame; a span also stretches the run
// to its end. Holds no state.
#include <math.h>  // ceil

#include "scenario_parsing.h"

namespace panelhost {

namespace {

// Compares whole words, so an operator needs spaces around it: `X == 1` is three words, while
// `X==1` is one and holds no operator.
bool IsOperator(const std::string& word) {
    return word == "==" || word == "!=" || word == "<" || word == ">" || word == "<=" || word == ">=";
}

// expect box "TEXT": the quoted text, "\n" standing for a line break.
bool ExpectBox(ParseContext* c) {
    // Works on the raw rest of the line, since splitting into words would lose the spacing inside
    // the quotes. The text runs from the first quote to the last, so quotes within it are kept:
    // `"say "hi""` gives `say "hi"`. A single quote makes open and close equal and is refused.
    const std::string& rest = c->rest;
    size_t open = rest.find('"');
    size_t close = rest.rfind('"');
    if (open == std::string::npos || close == open || Trim(rest.substr(close + 1)) != "") {
        return c->Expected("expect box \"TEXT\"");
    }
    std::string text;
    for (size_t i = open + 1; i < close; ++i) {
        // Only a backslash followed by n is replaced, and both must stand before the closing
        // quote; any other backslash is kept as it is.
        if (rest[i] == '\\' && i + 1 < close && rest[i + 1] == 'n') {
            text += '\n';
            ++i;
        } else {
            text += rest[i];
        }
    }
    c->Add(StepKind::ExpectBox).name = text;
    return true;
}

// Takes `expect simvar G FORCE > 1.5 within 0.1` as follows: the name is gathered from word 2 up
// to the operator at word 4, the value is word 5, and `within` at word 6 must leave exactly one
// word after it. Without `within` the tolerance stays 0.
bool ExpectValue(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
    const char* form = "expect NAME OP VALUE [within TOLERANCE] (OP: == != < > <= >=)";
    size_t at = 1;
    bool simVar = words.size() > 1 && words[1] == "simvar";
    if (simVar) ++at;
    std::string variable;
    for (; at < words.size() && !IsOperator(words[at]); ++at) variable += (variable.empty() ? "" : " ") + words[at];
    if (variable.empty() || at >= words.size()) return c->Expected(form);
    // Only a simulator variable's name may hold spaces; a panel variable is a single word.
    if (!simVar && variable.find(' ') != std::string::npos) return c->Expected(form);
    std::string op = words[at];
    double value = 0, tolerance = 0;
    if (at + 1 >= words.size() || !ParseNumber(words[at + 1], &value)) return c->Expected(form);
    at += 2;
    if (at < words.size()) {
        if (words[at] != "within" || at + 2 != words.size() || !ParseNumber(words[at + 1], &tolerance) ||
            tolerance < 0) {
            return c->Expected(form);
        }
    }
    Step& step = c->Add(StepKind::ExpectValue);
    step.name = variable;
    step.simVar = simVar;
    step.op = op;
    step.value = value;
    step.tolerance = tolerance;
    return true;
}

// The span is in times of the whole run, not counted from where the timeline stands; the step
// itself is still placed at the current frame.
bool ExpectSound(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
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
        !c->ParseTime(words[at + 1], &fromFrame, &from) || !c->ParseTime(words[at + 3], &toFrame, &to)) {
        return c->Expected(form);
    }
    if (to <= from) return c->Expected("a span whose end comes after its start");
    Step& step = c->Add(StepKind::ExpectSound);
    step.flag = words[1] == "sound";
    step.channel = channel;
    step.fromSeconds = from;
    step.toSeconds = to;
    Scenario& scenario = c->scenario;
    // Rounded up so that the run covers the frame in which the span ends: with frames of 0.05 s,
    // an end at 2.52 s is 50.4 frames and gives 51. endFrame is only ever raised, so a shorter
    // span does not cut a longer one.
    int last = static_cast<int>(ceil(to / scenario.FrameSeconds()));
    if (last > scenario.endFrame) scenario.endFrame = last;
    return true;
}

}  // namespace

// The order decides what a word means: `sound`, `silence` and `box` after `expect` are claimed
// before variable names are tried. `no` is claimed only in the exact form `expect no box`, so
// `expect no == 1` still compares a variable called `no`.
bool ParseExpectation(ParseContext* c) {
    const std::vector<std::string>& words = c->words;
    if (words.size() >= 2 && (words[1] == "sound" || words[1] == "silence")) return ExpectSound(c);
    if (words.size() == 3 && words[1] == "no" && words[2] == "box") {
        c->Add(StepKind::ExpectNoBox);
        return true;
    }
    if (words.size() >= 2 && words[1] == "box") return ExpectBox(c);
    return ExpectValue(c);
}

}  // namespace panelhost
