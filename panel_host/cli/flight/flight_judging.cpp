// Judging a flight's expectations: each gives one ExpectationResult, the
// only verdict kept of it, and an unmet one is said on the terminal as it is
// judged. The host's values and boxes are judged at their frame; spans after
// the run: the sound from the render, a sound's state and rate from its
// timeline, a variable frame by frame from the trace. An unmet span says
// where in it it first failed. Holds no state.
#include "flight.h"

#include <windows.h>  // GetModuleFileNameA, MB_ICONMASK

#include <math.h>    // fabs, log10, sqrt
#include <stdio.h>   // fprintf, snprintf
#include <string.h>  // _stricmp

#include "../../render/sound_render.h"  // RenderedLevels
#include "../closest_name.h"
#include "../sound/run_sound.h"
#include "../sound/sound_timeline.h"
#include "../text_encoding.h"  // FromAnsi, AnsiPath, TerminalText

namespace panelhost {

namespace {

std::string KindName(const Step& step) {
    switch (step.kind) {
        case StepKind::ExpectValue: return "value";
        case StepKind::ExpectBox: return "box";
        case StepKind::ExpectNoBox: return "nobox";
        case StepKind::ExpectNotice: return "notice";
        case StepKind::ExpectSound: return step.wantSound ? "sound" : "silence";
        case StepKind::ExpectState: return step.state;
        case StepKind::ExpectLevel: return "level";
        case StepKind::ExpectRate: return "rate";
        default: return "step";
    }
}

const char* ChannelName(int channel) {
    return channel == CHANNEL_LEFT ? "left" : channel == CHANNEL_RIGHT ? "right" : "both";
}

// A number into a short text.
std::string Format(const char* format, double value) {
    char text[64];
    snprintf(text, sizeof(text), format, value);
    return text;
}

// The verdict of a step before it is judged: where it stands and what it covers.
ExpectationResult Verdict(const Scenario& scenario, const Step& step) {
    ExpectationResult result;
    result.file = scenario.file;
    result.line = step.line;
    result.text = step.text;
    result.kind = KindName(step);
    result.frame = step.frame;
    result.writtenSeconds = step.writtenSeconds;
    result.moment = !step.span;
    result.atSeconds = result.moment ? scenario.TimeOf(step.frame) : step.fromSeconds;
    result.fromSeconds = result.moment ? result.atSeconds : step.fromSeconds;
    result.toSeconds = result.moment ? result.atSeconds : step.toSeconds;
    if (step.kind == StepKind::ExpectSound || step.kind == StepKind::ExpectLevel) result.channel = ChannelName(step.channel);
    result.sound = step.soundKey;
    return result;
}

void Keep(Flight* flight, const ExpectationResult& result) {
    flight->replay.expectations.push_back(result);
    if (result.met || flight->options.quiet) return;
    fprintf(stderr, "%sunmet: %s\n", OnTerminal() ? "\r" : "", TerminalText(FailureText(result)).c_str());
}

// `value OP target`, the tolerance widening what holds.
bool Holds(const std::string& op, double value, double target, double tolerance) {
    return op == "==" ? fabs(value - target) <= tolerance
           : op == "!=" ? fabs(value - target) > tolerance
           : op == "<"  ? value < target + tolerance
           : op == ">"  ? value > target - tolerance
           : op == "<=" ? value <= target + tolerance
                        : value >= target - tolerance;
}

// "there is no panel variable NAME", with the one a misspelling meant: a
// name a few edits from one the run made.
std::string NoSuchVariable(const std::string& name) {
    std::string text = "there is no panel variable " + name;
    std::string closest = MeantName(name, VarNames());
    return closest.empty() ? text : text + " (the closest is " + closest + ")";
}

// What was found, met or not: a met one's margin is as worth seeing as an unmet one's miss.
void JudgeValue(const Step& step, ExpectationResult* result) {
    bool known = step.simVar ? HasSimVar(step.name) : HasVar(step.name);
    if (!known) {
        result->found = step.simVar ? "there is no simulator variable " + step.name : NoSuchVariable(step.name);
        return;
    }
    double value = step.simVar ? GetSimVar(step.name) : GetVar(step.name);
    result->met = Holds(step.op, value, step.value, step.tolerance);
    char found[96];
    snprintf(found, sizeof(found), "%s is %.10g", step.name.c_str(), value);
    result->found = found;
}

// A box's text on one line: a system message's "\r\n" is one line end.
std::string BoxText(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c != '\r') line += c == '\n' ? '|' : c;
    }
    return "\"" + line + "\"";
}

// The sound module's start-up notice: its own box, with no icon, the
// module's own path as text and the gauge's parameter text as caption. It
// shows once a session whenever the gauge has a parameter text, so a run
// that asks for no box means none but it.
bool IsStartupNotice(const Flight& flight, const MessageBoxRecord& box) {
    const Scenario& scenario = flight.scenario;
    std::string parameters;  // as the module was given them, in the ANSI code page
    if (scenario.hasParams && !AnsiPath(scenario.params, &parameters)) parameters = scenario.params;
    if (!scenario.hasParams || (box.flags & (MB_ICONMASK | MB_TYPEMASK)) != MB_OK || box.caption != parameters) {
        return false;
    }
    char path[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(flight.module.Handle(), path, MAX_PATH);
    return length > 0 && length < MAX_PATH && _stricmp(box.text.c_str(), path) == 0;
}

void JudgeBox(const Flight& flight, const Step& step, ExpectationResult* result) {
    std::vector<std::string> texts;
    bool notice = false;
    for (const MessageBoxRecord& box : MessageBoxes()) {
        std::string text = FromAnsi(box.text);  // the module's text, the scenario's UTF-8
        bool holds = !step.name.empty() && text.find(step.name) != std::string::npos;
        if (step.kind == StepKind::ExpectBox && holds) {
            result->met = true;
            result->found = "it was shown: " + BoxText(text);
            return;
        }
        if (step.kind == StepKind::ExpectNoBox && step.name.empty() && IsStartupNotice(flight, box)) {
            notice = true;
            continue;
        }
        if (step.kind == StepKind::ExpectNoBox && !step.name.empty() && !holds) continue;
        texts.push_back(text);
    }
    if (step.kind == StepKind::ExpectNoBox && texts.empty()) {
        result->met = true;
        size_t shown = MessageBoxes().size();
        result->found = notice ? "no box but the module's start-up notice was shown"
                        : shown == 0 ? "no box was shown"
                                     : "none of the " + std::to_string(shown) + " boxes shown holds it";
        return;
    }
    // `expect no box "TEXT"` lists the boxes that hold the text; the others every box.
    bool everyBox = step.kind == StepKind::ExpectBox || step.name.empty();
    result->found = texts.empty() ? "no box was shown"
                    : everyBox    ? (notice ? "besides the start-up notice, the boxes shown were:" : "the boxes shown were:")
                                  : "it was shown:";
    for (const std::string& text : texts) result->found += " " + BoxText(text);
}

void JudgeNotice(const Flight& flight, ExpectationResult* result) {
    for (const MessageBoxRecord& box : MessageBoxes()) {
        if (!IsStartupNotice(flight, box)) continue;
        result->met = true;
        result->found = "it was shown: " + BoxText(FromAnsi(box.text)) + " (caption " + BoxText(FromAnsi(box.caption)) + ")";
        return;
    }
    result->found = flight.scenario.hasParams ? "no start-up notice was shown"
                                              : "the gauge has no parameter text, and only with one does the "
                                                "module show its start-up notice";
}

// [SECTION] Spans

// A panel variable in every frame of the span, as each frame's update left
// it: the trace keeps a row where anything changed, which holds until the next.
void JudgeValueSpan(const Flight& flight, const Step& step, ExpectationResult* result) {
    const Scenario& scenario = flight.scenario;
    const FlightTrace& trace = flight.trace;
    const std::vector<FrameRow>& rows = trace.rows;
    int index = -1;
    std::vector<std::string> names = VarNames();
    for (size_t i = 0; i < names.size(); ++i) index = _stricmp(names[i].c_str(), step.name.c_str()) == 0 ? int(i) : index;
    int first = scenario.FirstFrameAt(step.fromSeconds), end = scenario.FirstFrameAt(step.toSeconds);
    if (first >= trace.Frames() || rows.empty()) {
        result->found = "the run did not reach this span";
        return;
    }
    size_t r = 0;
    while (r + 1 < rows.size() && rows[r + 1].frame <= first) ++r;
    double lowest = 0, highest = 0;
    for (size_t kept = r; kept < rows.size() && rows[kept].frame < end; ++kept) {
        const FrameRow& row = rows[kept];
        bool exists = index >= 0 && index < static_cast<int>(row.values.size());
        if (exists && Holds(step.op, row.values[index], step.value, step.tolerance)) {
            double value = row.values[index];
            lowest = kept == r || value < lowest ? value : lowest;
            highest = kept == r || value > highest ? value : highest;
            continue;
        }
        int frame = row.frame > first ? row.frame : first;
        char where[96];
        snprintf(where, sizeof(where), " at %.2f s (frame %d), the first frame of the span where it does not hold",
                 scenario.TimeOf(frame), frame);
        result->failedAtSeconds = scenario.TimeOf(frame);
        result->found = exists ? step.name + " is " + Format("%.10g", row.values[index])
                               : NoSuchVariable(step.name);
        result->found += where;
        return;
    }
    result->met = true;
    result->found = step.name + (lowest == highest ? " is " + Format("%.10g", lowest) + " in every frame of the span"
                                                   : " goes from " + Format("%.10g", lowest) + " to " +
                                                         Format("%.10g", highest) + " in the span");
}

const SoundTimeline* TimelineOf(const Flight& flight, const std::string& key) {
    for (const SoundTimeline& timeline : flight.replay.sounds) {
        if (timeline.sound.key == key) return &timeline;
    }
    return nullptr;
}

std::string SoundName(const SoundTimeline& timeline) {
    const ConfigSound& sound = timeline.sound;
    return sound.key + " (" + (sound.control.empty() ? sound.file : sound.control) + ")";
}

// A written time and the time of the frame it falls on differ in their last
// digits when it is the frame's own (the frame's length rounds): what the
// module does in that frame is at the written time, not before or after it.
constexpr double SAME_MOMENT_SECONDS = 1e-6;  // well under a sample at any render rate

// The first moment of [from, to) at which `holds` is false, among the span's
// start and the moments the quantity changes; -1 when it holds throughout.
template <typename Holds>
double FirstFailure(double from, double to, const std::vector<double>& changes, Holds holds) {
    if (!holds(from + SAME_MOMENT_SECONDS)) return from;
    for (double t : changes) {
        if (t > from + SAME_MOMENT_SECONDS && t < to - SAME_MOMENT_SECONDS && !holds(t)) return t;
    }
    return -1;
}

bool StateHolds(const std::string& wanted, SoundState state) {
    if (wanted == "playing") return state != SoundState::Rest;
    if (wanted == "looping") return state == SoundState::Loop;
    return state == SoundState::Rest;
}

const char* Describe(SoundState state) {
    return state == SoundState::Once ? "plays once" : state == SoundState::Loop ? "loops" : "is at rest";
}

void JudgeState(const Flight& flight, const Step& step, ExpectationResult* result) {
    const SoundTimeline* timeline = TimelineOf(flight, step.soundKey);
    if (timeline == nullptr) {
        result->found = "the INI of this run has no " + step.soundKey;
        return;
    }
    std::vector<double> changes;
    for (const StateChange& change : timeline->states) changes.push_back(change.seconds);
    double failed = FirstFailure(step.fromSeconds, step.toSeconds, changes,
                                 [&](double t) { return StateHolds(step.state, StateAt(*timeline, t)); });
    if (failed < 0) {
        result->met = true;
        const char* held = step.state == "looping" ? " loops" : step.state == "playing" ? " plays" : " is at rest";
        result->found = SoundName(*timeline) + held + " all through the span";
        return;
    }
    result->failedAtSeconds = failed;
    double moment = failed + SAME_MOMENT_SECONDS;
    result->found = SoundName(*timeline) + " " + Describe(StateAt(*timeline, moment)) + Format(" at %.3f s", failed);
    if (FailedAt(*timeline, moment)) result->found += " (it failed: its control variable shows the error flag)";
}

// " plays at 11025 Hz", or " plays at 11025 to 22050 Hz" where the span holds several.
std::string RatesIn(const SoundTimeline& timeline, double from, double to, const std::vector<double>& changes) {
    double lowest = 0, highest = 0;
    RateAt(timeline, from + SAME_MOMENT_SECONDS, &lowest);
    highest = lowest;
    for (double t : changes) {
        double rateHz = 0;
        if (t <= from + SAME_MOMENT_SECONDS || t >= to - SAME_MOMENT_SECONDS || !RateAt(timeline, t, &rateHz)) continue;
        lowest = rateHz < lowest ? rateHz : lowest;
        highest = rateHz > highest ? rateHz : highest;
    }
    if (lowest == highest) return Format(" plays at %.0f Hz", lowest);
    return Format(" plays at %.0f", lowest) + Format(" to %.0f Hz", highest);
}

void JudgeRate(const Flight& flight, const Step& step, ExpectationResult* result) {
    const SoundTimeline* timeline = TimelineOf(flight, step.soundKey);
    if (timeline == nullptr) {
        result->found = "the INI of this run has no " + step.soundKey;
        return;
    }
    double from = step.span ? step.fromSeconds : flight.scenario.TimeOf(step.frame);
    double to = step.span ? step.toSeconds : from;
    std::vector<double> changes;
    for (const ValueChange& change : timeline->rate) changes.push_back(change.seconds);
    auto holds = [&](double t) {
        double rateHz = 0;
        return RateAt(*timeline, t, &rateHz) && Holds(step.op, rateHz, step.value, 0);
    };
    double failed = FirstFailure(from, to, changes, holds);
    if (failed < 0) {
        result->met = true;
        result->found = SoundName(*timeline) + RatesIn(*timeline, from, to, changes);
        return;
    }
    // A moment's failure text says when; a span's found says where in it.
    std::string when = step.span ? Format(" at %.3f s", failed) : "";
    if (step.span) result->failedAtSeconds = failed;
    double rateHz = 0;
    if (!RateAt(*timeline, failed + SAME_MOMENT_SECONDS, &rateHz)) {
        result->found = SoundName(*timeline) + " has no buffer yet" + when +
                        " (a sound is loaded when it first plays or is preloaded)";
        return;
    }
    result->found = SoundName(*timeline) + Format(" plays at %.0f Hz", rateHz) + when;
}

// Sound: at least half of the span's 10 ms windows are loud; silence: none is.
void JudgeSound(const Step& step, const SoundLevels& levels, ExpectationResult* result) {
    SpanLoudness span = MeasureSpan(levels, step.fromSeconds, step.toSeconds, step.channel);
    result->met = step.wantSound ? span.windows > 0 && 2 * span.loudWindows >= span.windows
                            : span.windows > 0 && span.loudWindows == 0;
    if (span.windows == 0) {
        result->found = "the run's sound does not reach this span";
        return;
    }
    const char* channel = step.channel == CHANNEL_LEFT ? "left " : step.channel == CHANNEL_RIGHT ? "right " : "";
    char found[200];
    snprintf(found, sizeof(found), "%s%d of %d windows of 10 ms louder than %.0f dBFS (loudest %.1f dBFS", channel,
             span.loudWindows, span.windows, LOUD_DBFS, span.peakDbfs);
    result->found = found;
    if (result->met) {
        result->found += ")";
        return;
    }
    result->failedAtSeconds = step.wantSound ? span.firstQuietSeconds : span.firstLoudSeconds;
    snprintf(found, sizeof(found), "; the first %s at %.2f s)", step.wantSound ? "quiet" : "loud", result->failedAtSeconds);
    result->found += found;
}

// The span's RMS in dBFS; an unmet one points at its loudest window (too
// loud) or its quietest (too quiet).
void JudgeLevel(const Step& step, const SoundLevels& levels, ExpectationResult* result) {
    SpanLevel level = MeasureLevel(levels, step.fromSeconds, step.toSeconds, step.channel);
    if (level.windows == 0) {
        result->found = "the run's sound does not reach this span";
        return;
    }
    result->met = Holds(step.op, level.rmsDbfs, step.value, step.tolerance);
    const char* channel = step.channel == CHANNEL_LEFT ? "left " : step.channel == CHANNEL_RIGHT ? "right " : "";
    char found[200];
    snprintf(found, sizeof(found), "the span's %sRMS is %.1f dBFS", channel, level.rmsDbfs);
    result->found = found;
    if (result->met) return;
    bool tooLoud = level.rmsDbfs > step.value;
    result->failedAtSeconds = tooLoud ? level.loudestSeconds : level.quietestSeconds;
    snprintf(found, sizeof(found), " (its %s 10 ms window %.1f dBFS at %.2f s)", tooLoud ? "loudest" : "quietest",
             tooLoud ? level.loudestDbfs : level.quietestDbfs, result->failedAtSeconds);
    result->found += found;
}

}  // namespace

void JudgeNow(Flight* flight, const Step& step) {
    ExpectationResult result = Verdict(flight->scenario, step);
    switch (step.kind) {
        case StepKind::ExpectValue: JudgeValue(step, &result); break;
        case StepKind::ExpectBox:
        case StepKind::ExpectNoBox: JudgeBox(*flight, step, &result); break;
        case StepKind::ExpectNotice: JudgeNotice(*flight, &result); break;
        default: return;  // not an expectation of this moment
    }
    Keep(flight, result);
}

void JudgeAfterTheRun(Flight* flight) {
    const SoundLevels& levels = RenderedLevels();
    for (const Step& step : flight->scenario.steps) {
        ExpectationResult result = Verdict(flight->scenario, step);
        switch (step.kind) {
            case StepKind::ExpectSound: JudgeSound(step, levels, &result); break;
            case StepKind::ExpectLevel: JudgeLevel(step, levels, &result); break;
            case StepKind::ExpectState: JudgeState(*flight, step, &result); break;
            case StepKind::ExpectRate: JudgeRate(*flight, step, &result); break;
            case StepKind::ExpectValue:
                if (!step.span) continue;
                JudgeValueSpan(*flight, step, &result);
                break;
            default: continue;
        }
        Keep(flight, result);
    }
}

}  // namespace panelhost
