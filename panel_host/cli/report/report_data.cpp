// run.json of a flight: gathered from the scenario, the flight's record and
// the host's records of the module's calls. Holds no state.
#include "report_data.h"

#include <windows.h>
#include <dsound.h>

#include <map>
#include <vector>

#include "../../directsound/fake_dsound.h"
#include "../../render/sound_render.h"
#include "../../gauge_host/panel_host.h"
#include "../../simconnect/simconnect_server.h"
#include "../module_config.h"  // ReadConfigSounds
#include "json_text.h"

namespace panelhost {

namespace {

std::string FullPath(const std::string& path) {
    char full[MAX_PATH] = "";
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? full : path;
}

bool SameFile(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && _stricmp(FullPath(a).c_str(), FullPath(b).c_str()) == 0;
}

int VariableIndex(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (_stricmp(names[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
    }
    return -1;
}

const char* KindName(const Step& step) {
    switch (step.kind) {
        case StepKind::ExpectValue: return "value";
        case StepKind::ExpectBox: return "box";
        case StepKind::ExpectNoBox: return "nobox";
        case StepKind::ExpectSound: return step.flag ? "sound" : "silence";
        default: return "step";
    }
}

bool IsExpectation(StepKind kind) {
    return kind == StepKind::ExpectValue || kind == StepKind::ExpectBox || kind == StepKind::ExpectNoBox ||
           kind == StepKind::ExpectSound;
}

// [t, value] points where a value changes, the first always; of two changes
// at one moment the later stands.
class Changes {
public:
    void Add(double seconds, const std::string& value) {
        std::string at = JsonSeconds(seconds);
        if (!points_.empty() && points_.back().first == at) points_.pop_back();
        if (!points_.empty() && points_.back().second == value) return;
        points_.push_back({at, value});
    }
    std::string Json() const {
        std::string json = "[";
        for (size_t i = 0; i < points_.size(); ++i) {
            json += (i ? ",[" : "[") + points_[i].first + "," + points_[i].second + "]";
        }
        return json + "]";
    }

private:
    std::vector<std::pair<std::string, std::string>> points_;
};

// What the module did with one sound's buffers, over the run.
struct Lane {
    Changes state, volume, pan, rate;
    std::string failed;  // [from, to] spans of the error flag in the control variable
};

void AddFailedSpans(const RunRecord& record, int controlIndex, int errorFlag, double endSeconds, Lane* lane) {
    if (controlIndex < 0) return;
    double from = -1;
    for (const RunRecord::FrameRow& row : record.Rows()) {
        bool failed = controlIndex < static_cast<int>(row.values.size()) && row.values[controlIndex] == errorFlag;
        if (failed && from < 0) from = row.seconds;
        if (failed || from < 0) continue;
        lane->failed += std::string(lane->failed.empty() ? "" : ",") + "[" + JsonSeconds(from) + "," +
                        JsonSeconds(row.seconds) + "]";
        from = -1;
    }
    if (from >= 0) {
        lane->failed += std::string(lane->failed.empty() ? "" : ",") + "[" + JsonSeconds(from) + "," +
                        JsonSeconds(endSeconds) + "]";
    }
}

// The lanes of the INI's sounds: every buffer made for a sound's file speaks for it.
std::string SoundsJson(const Scenario& scenario, const RunRecord& record, double endSeconds) {
    std::string ini = ScenarioIni(scenario, record.modulePath);
    if (ini.empty()) return "[]";
    ConfigSounds config = ReadConfigSounds(ini);
    std::vector<Lane> lanes(config.sounds.size());
    // Each buffer's sounds, looked up once: every sound whose file it was made for.
    std::map<int, std::vector<size_t>> cache;
    auto soundsOf = [&](int buffer) -> const std::vector<size_t>& {
        auto found = cache.find(buffer);
        if (found != cache.end()) return found->second;
        std::vector<size_t>& sounds = cache[buffer];
        std::string file = DsBufferFile(buffer);
        for (size_t s = 0; s < config.sounds.size(); ++s) {
            if (SameFile(file, config.sounds[s].path)) sounds.push_back(s);
        }
        return sounds;
    };
    const std::vector<VoiceEnd>& ends = VoiceEnds();
    size_t nextEnd = 0;
    auto endsUntil = [&](double seconds) {
        for (; nextEnd < ends.size() && ends[nextEnd].seconds <= seconds; ++nextEnd) {
            for (size_t s : soundsOf(ends[nextEnd].number)) lanes[s].state.Add(ends[nextEnd].seconds, "\"rest\"");
        }
    };
    for (const DsCallRecord& call : DsCalls()) {
        endsUntil(call.seconds);
        bool bufferCall = call.call == DsCall::Play || call.call == DsCall::Stop || call.call == DsCall::SetVolume ||
                          call.call == DsCall::SetPan || call.call == DsCall::SetFrequency;
        if (!bufferCall || FAILED(call.result)) continue;
        for (size_t s : soundsOf(call.object)) {
            Lane& lane = lanes[s];
            switch (call.call) {
                case DsCall::Play: lane.state.Add(call.seconds, call.argument & DSBPLAY_LOOPING ? "\"loop\"" : "\"once\""); break;
                case DsCall::Stop: lane.state.Add(call.seconds, "\"rest\""); break;
                case DsCall::SetVolume: lane.volume.Add(call.seconds, JsonNumber(static_cast<double>(call.argument))); break;
                case DsCall::SetPan: lane.pan.Add(call.seconds, JsonNumber(static_cast<double>(call.argument))); break;
                case DsCall::SetFrequency: lane.rate.Add(call.seconds, JsonNumber(static_cast<double>(call.argument))); break;
                default: break;
            }
        }
    }
    endsUntil(endSeconds + 1);
    std::vector<std::string> names = VarNames();
    std::string json = "[";
    for (size_t s = 0; s < config.sounds.size(); ++s) {
        const ConfigSound& sound = config.sounds[s];
        Lane& lane = lanes[s];
        AddFailedSpans(record, VariableIndex(names, sound.control), config.errorFlag, endSeconds, &lane);
        json += std::string(s ? "," : "") + "{\"index\":" + std::to_string(sound.index) +
                ",\"key\":" + JsonString(sound.key) + ",\"control\":" + JsonString(sound.control) +
                ",\"file\":" + JsonString(sound.file) + ",\"path\":" + JsonString(sound.path) +
                ",\"state\":" + lane.state.Json() + ",\"volume\":" + lane.volume.Json() + ",\"pan\":" +
                lane.pan.Json() + ",\"rate\":" + lane.rate.Json() + ",\"failed\":[" + lane.failed + "]}";
    }
    return json + "]";
}

std::string VariablesJson(const RunRecord& record) {
    std::vector<std::string> names = VarNames();
    std::string json = "[";
    bool first = true;
    for (const std::string& column : record.Columns()) {
        int index = VariableIndex(names, column);
        Changes points;
        for (const RunRecord::FrameRow& row : record.Rows()) {
            bool known = index >= 0 && index < static_cast<int>(row.values.size());
            points.Add(row.seconds, known ? JsonNumber(row.values[index]) : "null");
        }
        json += std::string(first ? "" : ",") + "{\"name\":" + JsonString(column) + ",\"points\":" + points.Json() + "}";
        first = false;
    }
    return json + "]";
}

std::string StepsJson(const Scenario& scenario, const RunRecord& record) {
    std::string json = "[";
    bool first = true;
    for (const RunRecord::StepMark& mark : record.StepMarks()) {
        if (IsExpectation(mark.step->kind) || mark.step->kind == StepKind::Print) continue;
        json += std::string(first ? "" : ",") + "{\"line\":" + std::to_string(mark.step->line) +
                ",\"at\":" + JsonSeconds(scenario.TimeOf(mark.frame)) + ",\"text\":" + JsonString(mark.step->text) + "}";
        first = false;
    }
    return json + "]";
}

std::string ExpectationsJson(const Scenario& scenario, const Replay& replay) {
    std::string json = "[";
    for (size_t i = 0; i < replay.expectations.size(); ++i) {
        const ExpectationResult& result = replay.expectations[i];
        const Step& step = *result.step;
        bool span = step.kind == StepKind::ExpectSound;
        const char* channel = step.channel == CHANNEL_LEFT ? "left" : step.channel == CHANNEL_RIGHT ? "right" : "both";
        json += std::string(i ? "," : "") + "{\"line\":" + std::to_string(step.line) + ",\"file\":" +
                JsonString(scenario.file) + ",\"text\":" + JsonString(step.text) + ",\"kind\":\"" + KindName(step) +
                "\",\"channel\":\"" + channel + "\",\"from\":" + JsonSeconds(span ? step.fromSeconds : result.atSeconds) +
                ",\"to\":" + JsonSeconds(span ? step.toSeconds : result.atSeconds) + ",\"met\":" +
                (result.met ? "true" : "false") + ",\"found\":" + JsonString(result.found) + "}";
    }
    return json + "]";
}

std::string BoxesJson(const RunRecord& record) {
    const std::vector<MessageBoxRecord>& boxes = MessageBoxes();
    const std::vector<RunRecord::FrameRow>& rows = record.Rows();
    std::string json = "[";
    size_t frame = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
        while (frame < rows.size() && rows[frame].boxes <= b) ++frame;
        double seconds = frame < rows.size() ? rows[frame].seconds : rows.empty() ? 0 : rows.back().seconds;
        json += std::string(b ? "," : "") + "{\"at\":" + JsonSeconds(seconds) + ",\"caption\":" +
                JsonString(boxes[b].caption) + ",\"text\":" + JsonString(boxes[b].text) + "}";
    }
    return json + "]";
}

std::string SimConnectJson() {
    std::string json = "{\"calls\":[";
    bool first = true;
    for (const simconnect::Call& call : simconnect::Calls()) {
        char result[16];
        snprintf(result, sizeof(result), "0x%lX", static_cast<unsigned long>(call.result));
        json += std::string(first ? "" : ",") + JsonString(call.function + "(" + call.args + ") -> " + result);
        first = false;
    }
    json += "],\"events\":[";
    first = true;
    for (const simconnect::SimEventRecord& e : simconnect::SimEvents()) {
        json += std::string(first ? "" : ",") + JsonString(e.name + " " + std::to_string(e.data) + ": " +
                                                           (e.performed ? "performed" : "held back by a client"));
        first = false;
    }
    return json + "]}";
}

}  // namespace

std::string ReportJson(const Scenario& scenario, const Replay& replay, const RunRecord& record,
                       const std::string& soundPicture) {
    double endSeconds = scenario.TimeOf(scenario.endFrame);
    size_t met = 0;
    for (const ExpectationResult& result : replay.expectations) met += result.met ? 1 : 0;
    // What kept the run from its expectations: the failures no expectation stands for.
    std::string problems = "[";
    for (const std::string& failure : replay.failures) {
        if (failure.compare(0, scenario.file.size() + 1, scenario.file + ":") == 0) continue;
        problems += (problems.size() > 1 ? "," : "") + JsonString(failure);
    }
    problems += "]";
    std::string sound = replay.soundRateHz > 0
                            ? "{\"wav\":\"sound.wav\",\"png\":" + (soundPicture.empty() ? "null" : JsonString(soundPicture)) +
                                  ",\"rateHz\":" + std::to_string(replay.soundRateHz) + ",\"channels\":" +
                                  std::to_string(replay.soundChannels) + ",\"seconds\":" +
                                  JsonSeconds(static_cast<double>(replay.sound.size()) / replay.soundChannels /
                                              replay.soundRateHz) + "}"
                            : "null";
    return "{\"scenario\":" + JsonString(scenario.file) + ",\"module\":" + JsonString(record.modulePath) +
           ",\"frameSeconds\":" + JsonNumber(scenario.FrameSeconds()) + ",\"endSeconds\":" + JsonSeconds(endSeconds) +
           ",\"frames\":" + std::to_string(replay.frames) + ",\"met\":" + std::to_string(met) + ",\"unmet\":" +
           std::to_string(replay.expectations.size() - met) + ",\"problems\":" + problems +
           ",\n\"expectations\":" + ExpectationsJson(scenario, replay) + ",\n\"steps\":" + StepsJson(scenario, record) +
           ",\n\"boxes\":" + BoxesJson(record) + ",\n\"variables\":" + VariablesJson(record) +
           ",\n\"sounds\":" + SoundsJson(scenario, record, endSeconds) + ",\n\"simconnect\":" + SimConnectJson() +
           ",\n\"sound\":" + sound + "}\n";
}

}  // namespace panelhost
