// run.json of a flight: gathered from the scenario, the flight's records and
// the host's records of the module's calls, through the JSON writer. Holds
// no state.
#include "report_data.h"

#include <windows.h>
#include <dsound.h>  // DSBPLAY_LOOPING

#include <stdio.h>  // snprintf

#include <map>
#include <utility>
#include <vector>

#include "../../directsound/fake_dsound.h"
#include "../../render/sound_render.h"
#include "../../gauge_host/panel_host.h"
#include "../../simconnect/simconnect_server.h"
#include "json_writer.h"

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

// [t, value] points where a value changes, the first always; of two changes
// at one moment (to the written tenth of a millisecond) the later stands.
class Changes {
public:
    void Add(double seconds, const JsonScalar& value) {
        JsonScalar at = JsonScalar::Seconds(seconds);
        if (!points_.empty() && points_.back().first == at) points_.pop_back();
        if (!points_.empty() && points_.back().second == value) return;
        points_.push_back({at, value});
    }
    void Write(JsonWriter* json) const {
        json->BeginArray();
        for (const auto& point : points_) json->BeginArray().Value(point.first).Value(point.second).End();
        json->End();
    }

private:
    std::vector<std::pair<JsonScalar, JsonScalar>> points_;
};

// What the module did with one sound's buffers, over the run.
struct Lane {
    Changes state, volume, pan, rate;
    std::vector<std::pair<double, double>> failed;  // spans of the error flag in the control variable
};

void AddFailedSpans(const FlightTrace& trace, int controlIndex, int errorFlag, double endSeconds, Lane* lane) {
    if (controlIndex < 0) return;
    double from = -1;
    for (const FrameRow& row : trace.rows) {
        bool failed = controlIndex < static_cast<int>(row.values.size()) && row.values[controlIndex] == errorFlag;
        if (failed && from < 0) from = row.seconds;
        if (failed || from < 0) continue;
        lane->failed.push_back({from, row.seconds});
        from = -1;
    }
    if (from >= 0) lane->failed.push_back({from, endSeconds});
}

// Each sound's lane from the DirectSound calls: every buffer made for a sound's file speaks for it.
std::vector<Lane> SoundLanes(const ConfigSounds& config, double endSeconds) {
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
            for (size_t s : soundsOf(ends[nextEnd].number)) lanes[s].state.Add(ends[nextEnd].seconds, JsonScalar::Text("rest"));
        }
    };
    for (const DsCallRecord& call : DsCalls()) {
        endsUntil(call.seconds);
        bool bufferCall = call.call == DsCall::Play || call.call == DsCall::Stop || call.call == DsCall::SetVolume ||
                          call.call == DsCall::SetPan || call.call == DsCall::SetFrequency;
        if (!bufferCall || FAILED(call.result)) continue;
        JsonScalar argument = JsonScalar::Number(static_cast<double>(call.argument));
        for (size_t s : soundsOf(call.object)) {
            Lane& lane = lanes[s];
            switch (call.call) {
                case DsCall::Play:
                    lane.state.Add(call.seconds, JsonScalar::Text(call.argument & DSBPLAY_LOOPING ? "loop" : "once"));
                    break;
                case DsCall::Stop: lane.state.Add(call.seconds, JsonScalar::Text("rest")); break;
                case DsCall::SetVolume: lane.volume.Add(call.seconds, argument); break;
                case DsCall::SetPan: lane.pan.Add(call.seconds, argument); break;
                case DsCall::SetFrequency: lane.rate.Add(call.seconds, argument); break;
                default: break;
            }
        }
    }
    endsUntil(endSeconds + 1);
    return lanes;
}

void WriteSounds(const ConfigSounds& config, const FlightTrace& trace, double endSeconds, JsonWriter* json) {
    std::vector<Lane> lanes = SoundLanes(config, endSeconds);
    std::vector<std::string> names = VarNames();
    json->BeginArray();
    for (size_t s = 0; s < config.sounds.size(); ++s) {
        const ConfigSound& sound = config.sounds[s];
        Lane& lane = lanes[s];
        AddFailedSpans(trace, VariableIndex(names, sound.control), config.errorFlag, endSeconds, &lane);
        json->BeginObject();
        json->Key("index").Integer(sound.index).Key("key").String(sound.key).Key("control").String(sound.control);
        json->Key("file").String(sound.file).Key("path").String(sound.path);
        json->Key("state");
        lane.state.Write(json);
        json->Key("volume");
        lane.volume.Write(json);
        json->Key("pan");
        lane.pan.Write(json);
        json->Key("rate");
        lane.rate.Write(json);
        json->Key("failed").BeginArray();
        for (const auto& span : lane.failed) json->BeginArray().Seconds(span.first).Seconds(span.second).End();
        json->End().End();
    }
    json->End();
}

void WriteVariables(const FlightTrace& trace, JsonWriter* json) {
    std::vector<std::string> names = VarNames();
    json->BeginArray();
    for (const std::string& column : trace.columns) {
        int index = VariableIndex(names, column);
        Changes points;
        for (const FrameRow& row : trace.rows) {
            bool known = index >= 0 && index < static_cast<int>(row.values.size());
            points.Add(row.seconds, known ? JsonScalar::Number(row.values[index]) : JsonScalar::Null());
        }
        json->BeginObject().Key("name").String(column).Key("points");
        points.Write(json);
        json->End();
    }
    json->End();
}

void WriteSteps(const Scenario& scenario, const FlightTrace& trace, JsonWriter* json) {
    json->BeginArray();
    for (const StepMark& mark : trace.steps) {
        if (IsExpectation(mark.step->kind) || mark.step->kind == StepKind::Print) continue;
        json->BeginObject().Key("line").Integer(mark.step->line).Key("at").Seconds(scenario.TimeOf(mark.frame));
        json->Key("text").String(mark.step->text).End();
    }
    json->End();
}

void WriteExpectations(const Replay& replay, JsonWriter* json) {
    json->BeginArray();
    for (const ExpectationResult& result : replay.expectations) {
        json->BeginObject().Key("line").Integer(result.line).Key("file").String(result.file);
        json->Key("text").String(result.text).Key("kind").String(result.kind).Key("channel").String(result.channel);
        json->Key("from").Seconds(result.fromSeconds).Key("to").Seconds(result.toSeconds);
        json->Key("met").Bool(result.met).Key("found").String(result.found).End();
    }
    json->End();
}

void WriteBoxes(const FlightTrace& trace, JsonWriter* json) {
    const std::vector<MessageBoxRecord>& boxes = MessageBoxes();
    const std::vector<FrameRow>& rows = trace.rows;
    json->BeginArray();
    size_t frame = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
        while (frame < rows.size() && rows[frame].boxes <= b) ++frame;
        double seconds = frame < rows.size() ? rows[frame].seconds : rows.empty() ? 0 : rows.back().seconds;
        json->BeginObject().Key("at").Seconds(seconds).Key("caption").String(boxes[b].caption);
        json->Key("text").String(boxes[b].text).End();
    }
    json->End();
}

void WriteSimConnect(JsonWriter* json) {
    json->BeginObject().Key("calls").BeginArray();
    for (const simconnect::Call& call : simconnect::Calls()) {
        char result[16];
        snprintf(result, sizeof(result), "0x%lX", static_cast<unsigned long>(call.result));
        json->String(call.function + "(" + call.args + ") -> " + result);
    }
    json->End().Key("events").BeginArray();
    for (const simconnect::SimEventRecord& e : simconnect::SimEvents()) {
        json->String(e.name + " " + std::to_string(e.data) + ": " + (e.performed ? "performed" : "held back by a client"));
    }
    json->End().End();
}

void WriteSound(const Replay& replay, const std::string& soundPicture, JsonWriter* json) {
    if (replay.soundRateHz <= 0) {
        json->Null();
        return;
    }
    double seconds = replay.soundSeconds;
    json->BeginObject().Key("wav").String("sound.wav").Key("png");
    if (soundPicture.empty()) json->Null();
    else json->String(soundPicture);
    json->Key("rateHz").Integer(replay.soundRateHz).Key("channels").Integer(replay.soundChannels);
    json->Key("seconds").Seconds(seconds).End();
}

}  // namespace

std::string ReportJson(const Scenario& scenario, const Replay& replay, const FlightTrace& trace,
                       const ConfigSounds& iniSounds, const std::string& soundPicture) {
    double endSeconds = scenario.TimeOf(scenario.endFrame);
    JsonWriter json;
    json.BeginObject().Key("scenario").String(scenario.file).Key("module").String(trace.modulePath);
    json.Key("frameSeconds").Number(scenario.FrameSeconds()).Key("endSeconds").Seconds(endSeconds);
    json.Key("frames").Integer(replay.frames).Key("met").Integer(static_cast<long long>(MetCount(replay)));
    json.Key("unmet").Integer(static_cast<long long>(UnmetCount(replay)));
    // What kept the run from its expectations: the problems no expectation stands for.
    json.Key("problems").BeginArray();
    for (const std::string& problem : replay.problems) json.String(problem);
    json.End();
    json.Break().Key("expectations");
    WriteExpectations(replay, &json);
    json.Break().Key("steps");
    WriteSteps(scenario, trace, &json);
    json.Break().Key("boxes");
    WriteBoxes(trace, &json);
    json.Break().Key("variables");
    WriteVariables(trace, &json);
    json.Break().Key("sounds");
    WriteSounds(iniSounds, trace, endSeconds, &json);
    json.Break().Key("simconnect");
    WriteSimConnect(&json);
    json.Break().Key("sound");
    WriteSound(replay, soundPicture, &json);
    json.End();
    return json.Text() + "\n";
}

}  // namespace panelhost
