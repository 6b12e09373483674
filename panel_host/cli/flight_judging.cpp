// Judging a flight's expectations: each gives one ExpectationResult, the
// only verdict kept of it, and an unmet one is said on the terminal as it is
// judged. The host's values and boxes are judged at their frame; the sound's
// spans after the run, from the render. Holds no state.
#include "flight.h"

#include <math.h>   // fabs
#include <stdio.h>  // fprintf, snprintf

#include "../render/sound_render.h"  // RenderedLevels
#include "run_sound.h"

namespace panelhost {

namespace {

// ExpectSound covers two kinds, told apart by step.flag. The default is reached from JudgeNow,
// which fills in a Verdict for a step before it looks at its kind and then drops the result of a
// step it does not judge.
const char* KindName(const Step& step) {
    switch (step.kind) {
        case StepKind::ExpectValue: return "value";
        case StepKind::ExpectBox: return "box";
        case StepKind::ExpectNoBox: return "nobox";
        case StepKind::ExpectSound: return step.flag ? "sound" : "silence";
        default: return "step";
    }
}

const char* ChannelName(int channel) {
    return channel == CHANNEL_LEFT ? "left" : channel == CHANNEL_RIGHT ? "right" : "both";
}

// The verdict of a step before it is judged: where it stands and what it covers.
ExpectationResult Verdict(const Scenario& scenario, const Step& step) {
    ExpectationResult result;
    result.file = scenario.file;
    result.line = step.line;
    result.text = step.text;
    result.kind = KindName(step);
    result.frame = step.frame;
    // A moment has one time, taken from its frame, in all three fields; a sound step keeps its
    // span. A value judged at 3 s gets 3, 3, 3; a sound step from 2 s to 5 s gets at 2, from 2, to
    // 5.
    result.moment = step.kind != StepKind::ExpectSound;
    result.atSeconds = result.moment ? scenario.TimeOf(step.frame) : step.fromSeconds;
    result.fromSeconds = result.moment ? result.atSeconds : step.fromSeconds;
    result.toSeconds = result.moment ? result.atSeconds : step.toSeconds;
    if (step.kind == StepKind::ExpectSound) result.channel = ChannelName(step.channel);
    return result;
}

// Met results are stored too, since the verdict counts both; quiet silences only the message, not
// the record.
void Keep(Flight* flight, const ExpectationResult& result) {
    flight->replay.expectations.push_back(result);
    if (result.met || flight->options.quiet) return;
    fprintf(stderr, "%sunmet: %s\n", OnTerminal() ? "\r" : "", FailureText(result).c_str());
}

void JudgeValue(const Step& step, ExpectationResult* result) {
    bool known = step.simVar ? HasSimVar(step.name) : HasVar(step.name);
    // An unknown name is unmet whatever the operator, so even a != step fails on a misspelt
    // variable.
    if (!known) {
        result->found = std::string("there is no ") + (step.simVar ? "simulator variable " : "panel variable ") +
                        step.name;
        return;
    }
    double value = step.simVar ? GetSimVar(step.name) : GetVar(step.name);
    double tolerance = step.tolerance;
    // The tolerance widens each comparison except !=, which it narrows to the exact opposite of
    // ==. With value 10 and tolerance 0.5, == takes 9.5 to 10.5, < anything under 10.5 and >
    // anything over 9.5. An operator not listed is judged as >=.
    result->met = step.op == "==" ? fabs(value - step.value) <= tolerance
                  : step.op == "!=" ? fabs(value - step.value) > tolerance
                  : step.op == "<"  ? value < step.value + tolerance
                  : step.op == ">"  ? value > step.value - tolerance
                  : step.op == "<=" ? value <= step.value + tolerance
                                    : value >= step.value - tolerance;
    if (result->met) return;
    char found[96];
    snprintf(found, sizeof(found), "%s is %.10g", step.name.c_str(), value);
    result->found = found;
}

void JudgeBox(const Step& step, ExpectationResult* result) {
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : MessageBoxes()) {
        // The match is a case-sensitive substring, so an empty name is met by any box. A nobox
        // step never looks at its name: one box of any text fails it.
        if (step.kind == StepKind::ExpectBox && box.text.find(step.name) != std::string::npos) {
            result->met = true;
            return;
        }
        texts.push_back(box.text);
    }
    if (step.kind == StepKind::ExpectNoBox && texts.empty()) {
        result->met = true;
        return;
    }
    result->found = texts.empty() ? "no box was shown" : "the boxes shown were:";
    for (std::string text : texts) {
        // Line breaks become bars so that the failure stays on one line: "A\nB" is shown as "A|B".
        for (char& c : text) c = c == '\n' ? '|' : c;
        result->found += " \"" + text + "\"";
    }
}

// Sound: at least half of the span's 10 ms windows are loud; silence: none is.
void JudgeSound(const Step& step, const SoundLevels& levels, ExpectationResult* result) {
    SpanLoudness span = MeasureSpan(levels, step.fromSeconds, step.toSeconds, step.channel);
    // Without the windows > 0 test an empty span would pass both ways. Doubling the count avoids a
    // rounded half: 3 loud of 5 is sound (6 >= 5), 2 of 5 is not (4 < 5), and neither is silence.
    result->met = step.flag ? span.windows > 0 && 2 * span.loudWindows >= span.windows
                            : span.windows > 0 && span.loudWindows == 0;
    if (result->met) return;
    if (span.windows == 0) {
        result->found = "the run's sound does not reach this span";
        return;
    }
    const char* channel = step.channel == CHANNEL_LEFT ? "left " : step.channel == CHANNEL_RIGHT ? "right " : "";
    char found[160];
    snprintf(found, sizeof(found), "%s%d of %d windows of 10 ms louder than %.0f dBFS (loudest %.1f dBFS)", channel,
             span.loudWindows, span.windows, LOUD_DBFS, span.peakDbfs);
    result->found = found;
}

}  // namespace

void JudgeNow(Flight* flight, const Step& step) {
    ExpectationResult result = Verdict(flight->scenario, step);
    switch (step.kind) {
        case StepKind::ExpectValue: JudgeValue(step, &result); break;
        case StepKind::ExpectBox:
        case StepKind::ExpectNoBox: JudgeBox(step, &result); break;
        // Returning before Keep leaves sound steps unrecorded here, so that JudgeAfterTheRun gives
        // them their single result.
        default: return;  // not an expectation of this moment
    }
    Keep(flight, result);
}

// Needs the render's levels for the whole flight. Sound results are appended in step order after
// those JudgeNow has kept, so the list is not in scenario order when the kinds are mixed.
void JudgeAfterTheRun(Flight* flight) {
    const SoundLevels& levels = RenderedLevels();
    for (const Step& step : flight->scenario.steps) {
        if (step.kind != StepKind::ExpectSound) continue;
        ExpectationResult result = Verdict(flight->scenario, step);
        JudgeSound(step, levels, &result);
        Keep(flight, result);
    }
}

}  // namespace panelhost
