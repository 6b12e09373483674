// The INI's sounds over a flight, from the module's DirectSound calls, the
// render's one-shot ends and the flight's trace and steps (and, for sounds
// that share a buffer, whose command each call on it carried out). Holds no state.
#include "sound_timeline.h"

#include <windows.h>
#include <dsound.h>  // DSBPLAY_LOOPING

#include <math.h>  // floor

#include <algorithm>  // std::min, std::upper_bound
#include <map>

#include "../../directsound/fake_dsound.h"
#include "../../gauge_host/panel_host.h"  // VarNames
#include "../../render/sound_render.h"    // VoiceEnds
#include "../text_encoding.h"             // TextAsUtf8
#include "../whole_files.h"               // FullPath

namespace panelhost {

namespace {

enum { FIRST_COMMAND = 3, LAST_COMMAND = 12 };  // the control values that run once

bool SameFile(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && _stricmp(FullPath(a).c_str(), FullPath(b).c_str()) == 0;
}

bool SameName(const std::string& a, const std::string& b) { return !a.empty() && _stricmp(a.c_str(), b.c_str()) == 0; }

// The host's variables by name in UTF-8, as the INI's sounds name them: the
// module's names are ANSI (the scenario's own are as it wrote them).
std::vector<std::string> HostNames() {
    std::vector<std::string> names = VarNames();
    for (std::string& name : names) name = TextAsUtf8(name);
    return names;
}

int VariableIndex(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (SameName(names[i], name)) return static_cast<int>(i);
    }
    return -1;
}

// The calls made on a secondary buffer (a device's calls number devices, not buffers).
bool BufferCall(DsCall call) {
    switch (call) {
        case DsCall::Play: case DsCall::Stop: case DsCall::SetCurrentPosition: case DsCall::Lock:
        case DsCall::Unlock: case DsCall::Restore: case DsCall::SetVolume: case DsCall::GetVolume:
        case DsCall::SetPan: case DsCall::GetPan: case DsCall::SetFrequency: case DsCall::GetFrequency:
        case DsCall::GetStatus: return true;
        default: return false;
    }
}

template <typename Change, typename Value>
void AddChange(std::vector<Change>* changes, double seconds, Value value) {
    if (!changes->empty() && changes->back().seconds == seconds) changes->pop_back();
    if (!changes->empty() && changes->back().value == value) return;
    changes->push_back({seconds, value});
}

void AddState(std::vector<StateChange>* states, double seconds, SoundState state) {
    if (!states->empty() && states->back().seconds == seconds) states->pop_back();
    if (!states->empty() && states->back().state == state) return;
    states->push_back({seconds, state});
}

void AddFailedSpans(const FlightTrace& trace, int controlIndex, int errorFlag, double endSeconds,
                    SoundTimeline* timeline) {
    if (controlIndex < 0) return;
    double from = -1;
    for (const FrameRow& row : trace.rows) {
        bool failed = controlIndex < static_cast<int>(row.values.size()) && row.values[controlIndex] == errorFlag;
        if (failed && from < 0) from = row.seconds;
        if (failed || from < 0) continue;
        timeline->failed.push_back({from, row.seconds});
        from = -1;
    }
    if (from >= 0) timeline->failed.push_back({from, endSeconds});
}

// A variable as the module read it in a frame's update: the trace's last row
// before the frame, then the scenario's writes applied just before the
// update (the rows, taken after it, miss a command the module answers in the
// same tick). A variable not there yet reads 0.
class PanelValues {
public:
    explicit PanelValues(const FlightTrace& trace) : trace_(trace), names_(HostNames()) {}
    double At(const std::string& name, int frame) const {
        double value = 0;
        auto row = std::lower_bound(trace_.rows.begin(), trace_.rows.end(), frame,
                                    [](const FrameRow& r, int f) { return r.frame < f; });
        int index = VariableIndex(names_, name);
        if (row != trace_.rows.begin() && index >= 0 && index < static_cast<int>((row - 1)->values.size())) {
            value = (row - 1)->values[index];
        }
        auto mark = std::lower_bound(trace_.steps.begin(), trace_.steps.end(), frame,
                                     [](const StepMark& m, int f) { return m.frame < f; });
        for (; mark != trace_.steps.end() && mark->frame == frame; ++mark) {
            if (mark->step->kind == StepKind::SetVar && SameName(mark->step->name, name)) value = mark->step->value;
        }
        return value;
    }
    // Whether the variable ever held anything but the 0 it starts at: in a row or in a write.
    bool Moved(const std::string& name) const {
        if (name.empty()) return false;
        for (const StepMark& mark : trace_.steps) {
            if (mark.step->kind == StepKind::SetVar && SameName(mark.step->name, name) && mark.step->value != 0) return true;
        }
        int index = VariableIndex(names_, name);
        for (const FrameRow& row : trace_.rows) {
            if (index >= 0 && index < static_cast<int>(row.values.size()) && row.values[index] != 0) return true;
        }
        return false;
    }

private:
    const FlightTrace& trace_;
    std::vector<std::string> names_;
};

// The commands that run once (3 to 12) the panel wrote to the sound's
// control variable, and whether its volume, pan and rate variables moved.
void CoverVariables(const FlightTrace& trace, const PanelValues& values, SoundTimeline* timeline) {
    const ConfigSound& sound = timeline->sound;
    SoundCoverage& coverage = timeline->coverage;
    for (const StepMark& mark : trace.steps) {
        const Step& step = *mark.step;
        int command = static_cast<int>(step.value);  // the module truncates toward zero
        if (step.kind != StepKind::SetVar || !SameName(step.name, sound.control)) continue;
        if (command >= FIRST_COMMAND && command <= LAST_COMMAND) coverage.commands |= 1u << command;
    }
    coverage.volumeMoved = values.Moved(sound.variables[0]);
    coverage.panMoved = values.Moved(sound.variables[1]);
    coverage.rateMoved = values.Moved(sound.variables[2]);
}

// Each buffer's sounds, looked up once: every sound whose file it was made for.
class BufferSounds {
public:
    explicit BufferSounds(const ConfigSounds& config) : config_(config) {}
    const std::vector<size_t>& Of(int buffer) {
        auto found = cache_.find(buffer);
        if (found != cache_.end()) return found->second;
        std::vector<size_t>& sounds = cache_[buffer];
        std::string file = DsBufferFile(buffer);
        for (size_t s = 0; s < config_.sounds.size(); ++s) {
            if (SameFile(file, config_.sounds[s].path)) sounds.push_back(s);
        }
        return sounds;
    }

private:
    const ConfigSounds& config_;
    std::map<int, std::vector<size_t>> cache_;
};

// The frame a call was made in: the render stands at the first output
// sample at or after the frame's time while the frame runs, and what the
// module does in a frame is that frame's (its sound starts within a sample
// of it). A frame's time and the render's differ in their last digits (the
// frame's length rounds), so a millionth of a frame later is still that frame.
int FrameOf(const Scenario& scenario, double seconds) {
    double frames = floor(seconds / scenario.FrameSeconds() + 1e-6);
    return frames <= 0 ? 0 : static_cast<int>(frames);
}

// Whose doing a call on a buffer was. Sounds that name one file share one
// buffer, and its lane shows the buffer for each of them, but a sound is
// covered only by what was done to it: a call on a shared buffer counts for
// the sounds whose own control variable, as the module read it in that
// frame, asked for it (a start once: 1 or 7; looping: 2 or 8; a stop of
// their own playing: 0 or 10, or the global stop). A command that finds the
// shared buffer already playing starts nothing, and so covers nothing. A
// buffer of one sound is all that sound's doing.
struct CallOwners {
    const Scenario& scenario;
    const ConfigSounds& config;
    const PanelValues& values;
    bool For(const DsCallRecord& call, size_t sharers, const SoundTimeline& timeline, bool ownPlay) const {
        if (sharers <= 1) return true;
        int frame = FrameOf(scenario, call.seconds);
        int command = static_cast<int>(values.At(timeline.sound.control, frame));
        switch (call.call) {
            case DsCall::Play:
                if (call.argument & DSBPLAY_LOOPING) return command == 2 || command == 8;
                return command == 1 || command == 7;
            case DsCall::Stop:
                return ownPlay && (command == 0 || command == 10 ||
                                   (!config.globalCommands.empty() && values.At(config.globalCommands, frame) == 1));
            default: return false;
        }
    }
};

// One successful call on a buffer, for each sound it speaks for; `own`: the
// sound's doing (its coverage), `ownPlay`: its buffer plays by its doing.
void ApplyCall(const DsCallRecord& call, bool firstCall, bool own, bool* ownPlay, SoundTimeline* timeline) {
    double rateOfFile = DsBufferRateHz(call.object);
    if (firstCall) {
        if (timeline->firstBufferSeconds < 0) timeline->firstBufferSeconds = call.seconds;
        AddChange(&timeline->rate, call.seconds, rateOfFile);
    }
    double argument = static_cast<double>(call.argument);
    SoundCoverage& coverage = timeline->coverage;
    switch (call.call) {
        case DsCall::Play: {
            SoundState state = call.argument & DSBPLAY_LOOPING ? SoundState::Loop : SoundState::Once;
            AddState(&timeline->states, call.seconds, state);
            *ownPlay = own;
            coverage.playedOnce = coverage.playedOnce || (own && state == SoundState::Once);
            coverage.looped = coverage.looped || (own && state == SoundState::Loop);
            break;
        }
        case DsCall::Stop:
            if (own && timeline->states.back().state != SoundState::Rest) coverage.stopped = true;
            AddState(&timeline->states, call.seconds, SoundState::Rest);
            break;
        case DsCall::SetVolume: AddChange(&timeline->volume, call.seconds, argument); break;
        case DsCall::SetPan: AddChange(&timeline->pan, call.seconds, argument); break;
        // DirectSound's 0 is the buffer's own rate.
        case DsCall::SetFrequency: AddChange(&timeline->rate, call.seconds, call.argument == 0 ? rateOfFile : argument); break;
        default: break;
    }
}

// The last change at or before the moment (changes are in order of time), or null.
template <typename Change>
const Change* ChangeAt(const std::vector<Change>& changes, double seconds) {
    auto after = std::upper_bound(changes.begin(), changes.end(), seconds,
                                  [](double t, const Change& change) { return t < change.seconds; });
    return after == changes.begin() ? nullptr : &*(after - 1);
}

// [SECTION] Sounds that share a buffer

// Where its buffer plays though its last start was not this sound's doing,
// it plays for another sound: the same rule as its coverage (`owned`, from
// the buffer's calls, 1 where its last start was its own).
void FindOthersPlay(const std::vector<ValueChange>& owned, double endSeconds, SoundTimeline* timeline) {
    const std::vector<StateChange>& states = timeline->states;
    std::vector<TimeSpan>& spans = timeline->othersPlay;
    size_t c = 0;
    for (size_t i = 0; i < states.size(); ++i) {
        double to = i + 1 < states.size() ? states[i + 1].seconds : endSeconds;
        for (double from = states[i].seconds; from < to;) {
            while (c + 1 < owned.size() && owned[c + 1].seconds <= from) ++c;
            double until = c + 1 < owned.size() ? std::min(to, owned[c + 1].seconds) : to;
            bool others = states[i].state != SoundState::Rest && owned[c].value == 0;
            if (others && !spans.empty() && spans.back().to == from) spans.back().to = until;
            else if (others) spans.push_back({from, until});
            from = until;
        }
    }
}

void MarkSharedBuffers(const std::vector<std::vector<ValueChange>>& owned, double endSeconds,
                       std::vector<SoundTimeline>* timelines) {
    for (size_t s = 0; s < timelines->size(); ++s) {
        SoundTimeline& timeline = (*timelines)[s];
        for (const SoundTimeline& other : *timelines) {
            if (&other == &timeline || !SameFile(other.sound.path, timeline.sound.path)) continue;
            timeline.sharedWith.push_back(other.sound.key);
        }
        if (!timeline.sharedWith.empty()) FindOthersPlay(owned[s], endSeconds, &timeline);
    }
}

}  // namespace

const char* StateName(SoundState state) {
    return state == SoundState::Once ? "once" : state == SoundState::Loop ? "loop" : "rest";
}

std::vector<SoundTimeline> SoundTimelines(const ConfigSounds& config, const FlightTrace& trace,
                                          const Scenario& scenario) {
    double endSeconds = scenario.TimeOf(scenario.endFrame);
    std::vector<SoundTimeline> timelines(config.sounds.size());
    for (size_t s = 0; s < timelines.size(); ++s) {
        timelines[s].sound = config.sounds[s];
        timelines[s].states.push_back({0.0, SoundState::Rest});
    }
    BufferSounds soundsOf(config);
    const std::vector<VoiceEnd>& ends = VoiceEnds();
    size_t nextEnd = 0;
    auto endsUntil = [&](double seconds) {
        for (; nextEnd < ends.size() && ends[nextEnd].seconds <= seconds; ++nextEnd) {
            for (size_t s : soundsOf.Of(ends[nextEnd].number)) {
                AddState(&timelines[s].states, ends[nextEnd].seconds, SoundState::Rest);
            }
        }
    };
    std::map<int, bool> seen;
    PanelValues values(trace);
    CallOwners owners{scenario, config, values};
    std::vector<char> ownPlay(timelines.size(), 0);
    std::vector<std::vector<ValueChange>> owned(timelines.size(), std::vector<ValueChange>{{0.0, 0.0}});
    for (DsCallRecord call : DsCalls()) {
        endsUntil(call.seconds);
        if (!BufferCall(call.call) || FAILED(call.result)) continue;
        bool firstCall = !seen[call.object];
        seen[call.object] = true;
        // A call's moment is the time of the frame it was made in; a one-shot's end keeps the render's own.
        int frame = FrameOf(scenario, call.seconds);
        const std::vector<size_t>& sharers = soundsOf.Of(call.object);
        for (size_t s : sharers) {
            bool own = owners.For(call, sharers.size(), timelines[s], ownPlay[s] != 0);
            bool playing = ownPlay[s] != 0;
            DsCallRecord atFrame = call;
            atFrame.seconds = scenario.TimeOf(frame);
            ApplyCall(atFrame, firstCall, own, &playing, &timelines[s]);
            ownPlay[s] = playing;
            if (call.call == DsCall::Play) AddChange(&owned[s], atFrame.seconds, playing ? 1.0 : 0.0);
        }
    }
    endsUntil(endSeconds + 1);
    std::vector<std::string> names = HostNames();
    for (SoundTimeline& timeline : timelines) {
        AddFailedSpans(trace, VariableIndex(names, timeline.sound.control), config.errorFlag, endSeconds, &timeline);
        timeline.coverage.failed = !timeline.failed.empty();
        CoverVariables(trace, values, &timeline);
    }
    MarkSharedBuffers(owned, endSeconds, &timelines);
    return timelines;
}

SoundState StateAt(const SoundTimeline& sound, double seconds) {
    const StateChange* change = ChangeAt(sound.states, seconds);
    return change ? change->state : SoundState::Rest;
}

bool FailedAt(const SoundTimeline& sound, double seconds) {
    for (const TimeSpan& span : sound.failed) {
        if (seconds >= span.from && seconds < span.to) return true;
    }
    return false;
}

bool RateAt(const SoundTimeline& sound, double seconds, double* rateHz) {
    const ValueChange* change = ChangeAt(sound.rate, seconds);
    if (change == nullptr) return false;
    *rateHz = change->value;
    return true;
}

}  // namespace panelhost
