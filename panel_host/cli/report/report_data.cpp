// run.json of a flight: gathered from the scenario, the flight's records and
// the host's records of the module's calls, through the JSON writer. Holds
// no state.
#include "report_data.h"

#include <windows.h>

#include <stdio.h>  // snprintf

#include <utility>
#include <vector>

#include "../../gauge_host/panel_host.h"
#include "../../simconnect/simconnect_server.h"
#include "../sound/sound_timeline.h"  // StateName
#include "../text_encoding.h"         // FromAnsi, TextAsUtf8: the module's text is ANSI, the page's UTF-8
#include "json_writer.h"

namespace panelhost {

namespace {

// Looks through the names in order, ignoring case, and gives the first match, or -1 when there is
// none. WriteVariables uses the result as an index into a row's values, so it relies on VarNames
// and those values being in the same order.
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
    // Points must be added in order of time, as a new one is compared with the last point alone.
    // Times are compared as written scalars, so two moments that round to the same text count as
    // one.
    void Add(double seconds, const JsonScalar& value) {
        JsonScalar at = JsonScalar::Seconds(seconds);
        // The replaced point goes before the values are compared. With points [0, 1] and [0.5, 2],
        // adding 1 at 0.5 drops [0.5, 2], then finds 1 standing already and adds nothing, so a
        // change undone within one moment leaves no trace. In the other order two neighbours could
        // hold the same value.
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
    // Neighbouring points differ both in time and in value: Add keeps this up, and a reader may
    // hold each value until the next point.
    std::vector<std::pair<JsonScalar, JsonScalar>> points_;
};

// The timeline's changes as [t, value] points, to the written tenth of a millisecond.
template <typename Change, typename ToScalar>
void WriteChanges(const std::vector<Change>& changes, ToScalar scalar, JsonWriter* json) {
    // The changes are thinned by their converted scalar, not by the record itself, so one template
    // serves states written as text as well as volume, pan and rate written as numbers.
    Changes points;
    for (const Change& change : changes) points.Add(change.seconds, scalar(change));
    points.Write(json);
}

// The sounds that share the lane's buffer, and where it played for them.
void WriteSharedBuffer(const SoundTimeline& timeline, JsonWriter* json) {
    // Writes two keys into the sound's object, which the caller must have open and must close.
    // Both arrays are written even when empty, so a buffer shared with no other sound gives []
    // twice.
    json->Key("sharedWith").BeginArray();
    for (const std::string& key : timeline.sharedWith) json->String(key);
    json->End().Key("othersPlay").BeginArray();
    for (const TimeSpan& span : timeline.othersPlay) json->BeginArray().Seconds(span.from).Seconds(span.to).End();
    json->End();
}

// What the flight did with the sound, for a suite's coverage.
void WriteCoverage(const SoundCoverage& coverage, JsonWriter* json) {
    json->Key("coverage").BeginObject();
    json->Key("once").Bool(coverage.playedOnce).Key("looped").Bool(coverage.looped);
    json->Key("stopped").Bool(coverage.stopped).Key("failed").Bool(coverage.failed);
    json->Key("volume").Bool(coverage.volumeMoved).Key("pan").Bool(coverage.panMoved);
    json->Key("rate").Bool(coverage.rateMoved).Key("commands").BeginArray();
    // Each bit of the mask stands for the command of that number: a mask of 0x5 has bits 0 and 2
    // set and writes [0,2]. The unsigned 1u keeps the shift to bit 31 well defined.
    for (int command = 0; command < 32; ++command) {
        if (coverage.commands & (1u << command)) json->Integer(command);
    }
    // The first End closes the commands array, the second the coverage object.
    json->End().End();
}

void WriteSounds(const std::vector<SoundTimeline>& timelines, JsonWriter* json) {
    // Shared by volume, pan and rate, whose changes have the same type; states need their own
    // conversion to a name.
    auto number = [](const ValueChange& change) { return JsonScalar::Number(change.value); };
    json->BeginArray();
    for (const SoundTimeline& timeline : timelines) {
        const ConfigSound& sound = timeline.sound;
        json->BeginObject();
        json->Key("index").Integer(sound.index).Key("key").String(sound.key).Key("control").String(sound.control);
        json->Key("file").String(sound.file).Key("path").String(sound.path);
        json->Key("state");
        WriteChanges(timeline.states, [](const StateChange& change) { return JsonScalar::Text(StateName(change.state)); },
                     json);
        json->Key("volume");
        WriteChanges(timeline.volume, number, json);
        json->Key("pan");
        WriteChanges(timeline.pan, number, json);
        json->Key("rate");
        WriteChanges(timeline.rate, number, json);
        // Stretches with a start and an end, written as [from, to] pairs, unlike the [t, value]
        // points of the lanes above.
        json->Key("failed").BeginArray();
        for (const TimeSpan& span : timeline.failed) json->BeginArray().Seconds(span.from).Seconds(span.to).End();
        json->End();
        WriteCoverage(timeline.coverage, json);
        WriteSharedBuffer(timeline, json);
        json->End();
    }
    json->End();
}

// What the panel (the scenario's set steps) wrote to the variable, at the
// frame it wrote in: the module may change it again in that frame's update
// (a command variable it resets), so the points alone can hide it.
void WritePanelWrites(const Scenario& scenario, const FlightTrace& trace, const std::string& name, JsonWriter* json) {
    json->BeginArray();
    for (const StepMark& mark : trace.steps) {
        const Step& step = *mark.step;
        // The name is matched without regard to case, as in VariableIndex, so a step may spell the
        // variable differently from the column.
        if (step.kind != StepKind::SetVar || _stricmp(step.name.c_str(), name.c_str()) != 0) continue;
        // Each write gets its own point, even one that repeats the value before it, because this
        // list does not go through Changes.
        json->BeginArray().Seconds(scenario.TimeOf(mark.frame)).Number(step.value).End();
    }
    json->End();
}

void WriteVariables(const Scenario& scenario, const FlightTrace& trace, JsonWriter* json) {
    std::vector<std::string> names = VarNames();
    json->BeginArray();
    for (const std::string& column : trace.columns) {
        // Found once for the column and used for each row. It is -1 for a watched name that the
        // host has no variable for.
        int index = VariableIndex(names, column);
        Changes points;
        for (const FrameRow& row : trace.rows) {
            // A row can hold fewer values than there are names now, so the index is checked
            // against each row. With index 5, a row of 4 values gives null and a later row of 6
            // gives the number, and the points show where the value became known.
            bool known = index >= 0 && index < static_cast<int>(row.values.size());
            points.Add(row.seconds, known ? JsonScalar::Number(row.values[index]) : JsonScalar::Null());
        }
        // A column is the module's variable or the scenario's watch: either code page.
        json->BeginObject().Key("name").String(TextAsUtf8(column)).Key("points");
        // Written after the rows are through, since Add may still take back the last point when
        // another comes at the same moment.
        points.Write(json);
        json->Key("written");
        // Takes the column as it stands and not its UTF-8 form, because the name is compared with
        // the step's own text.
        WritePanelWrites(scenario, trace, column, json);
        json->End();
    }
    json->End();
}

// Each step at its frame's time, with the time it was written at.
void WriteSteps(const Scenario& scenario, const FlightTrace& trace, JsonWriter* json) {
    json->BeginArray();
    for (const StepMark& mark : trace.steps) {
        const Step& step = *mark.step;
        // Expectations have a list of their own in run.json, and print steps are left out, so this
        // list holds what was done to the flight.
        if (IsExpectation(step.kind) || step.kind == StepKind::Print) continue;
        json->BeginObject().Key("line").Integer(step.line).Key("at").Seconds(scenario.TimeOf(mark.frame));
        json->Key("frame").Integer(mark.frame).Key("written").Seconds(step.writtenSeconds);
        json->Key("text").String(step.text).End();
    }
    json->End();
}

void WriteExpectations(const Replay& replay, JsonWriter* json) {
    json->BeginArray();
    for (const ExpectationResult& result : replay.expectations) {
        json->BeginObject().Key("line").Integer(result.line).Key("file").String(result.file);
        json->Key("text").String(result.text).Key("kind").String(result.kind).Key("channel").String(result.channel);
        json->Key("sound").String(result.sound).Key("span").Bool(!result.moment);
        json->Key("from").Seconds(result.fromSeconds).Key("to").Seconds(result.toSeconds);
        json->Key("frame").Integer(result.frame).Key("written").Seconds(result.writtenSeconds);
        json->Key("met").Bool(result.met).Key("found").String(result.found).Key("failedAt");
        // A negative time means there is no moment of failure to show. 0 is a real time, the start
        // of the run, and is written as a number.
        if (result.failedAtSeconds >= 0) json->Seconds(result.failedAtSeconds);
        else json->Null();
        json->End();
    }
    json->End();
}

void WriteWarnings(const Replay& replay, JsonWriter* json) {
    json->BeginArray();
    for (const RunWarning& warning : replay.warnings) {
        json->BeginObject().Key("kind").String(warning.kind).Key("file").String(warning.file);
        json->Key("line").Integer(warning.line).Key("also").BeginArray();
        for (int line : warning.alsoLines) json->Integer(line);
        json->End().Key("at");
        // A warning that is not tied to a moment gets null, so that it cannot be taken for one at
        // 0 s.
        if (warning.moment) json->Seconds(warning.atSeconds);
        else json->Null();
        json->Key("text").String(warning.text).End();
    }
    json->End();
}

void WriteBoxes(const FlightTrace& trace, JsonWriter* json) {
    const std::vector<MessageBoxRecord>& boxes = MessageBoxes();
    const std::vector<FrameRow>& rows = trace.rows;
    json->BeginArray();
    // Stays where it is from one box to the next. A row's boxes is read as the number of boxes
    // shown up to that row, so box b belongs to the first row whose count is above b. With counts
    // 0, 2, 2, 3, boxes 0 and 1 fall in row 1 and box 2 in row 3. The single pass needs counts
    // that do not go down.
    size_t frame = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
        while (frame < rows.size() && rows[frame].boxes <= b) ++frame;
        // A box that no row counts gets the last row's time, or 0 when the flight has no rows.
        double seconds = frame < rows.size() ? rows[frame].seconds : rows.empty() ? 0 : rows.back().seconds;
        json->BeginObject().Key("at").Seconds(seconds).Key("caption").String(FromAnsi(boxes[b].caption));
        json->Key("text").String(FromAnsi(boxes[b].text)).End();
    }
    json->End();
}

void WriteSimConnect(JsonWriter* json) {
    json->BeginObject().Key("calls").BeginArray();
    for (const simconnect::Call& call : simconnect::Calls()) {
        // Room enough: unsigned long has 32 bits on Windows, so the longest text is 0x and eight
        // digits, with the closing zero 11 characters.
        char result[16];
        snprintf(result, sizeof(result), "0x%lX", static_cast<unsigned long>(call.result));
        // The whole line is put together first and converted once, so the arguments are taken from
        // ANSI together with the function's name.
        json->String(FromAnsi(call.function + "(" + call.args + ") -> " + result));
    }
    json->End().Key("events").BeginArray();
    for (const simconnect::SimEventRecord& e : simconnect::SimEvents()) {
        json->String(FromAnsi(e.name) + " " + std::to_string(e.data) + ": " +
                     (e.performed ? "performed" : "held back by a client"));
    }
    json->End().End();
}

void WriteSound(const Replay& replay, const std::string& soundPicture, JsonWriter* json) {
    // No rate means no sound was rendered. WriteSound in run_files.cpp tests the same value before
    // it writes sound.wav, so the page is not pointed at a file this run did not make.
    if (replay.soundRateHz <= 0) {
        json->Null();
        return;
    }
    double seconds = replay.soundSeconds;
    json->BeginObject().Key("wav").String("sound.wav").Key("png");
    // The name is empty when the picture could not be made; the sound itself is still listed.
    if (soundPicture.empty()) json->Null();
    else json->String(soundPicture);
    json->Key("rateHz").Integer(replay.soundRateHz).Key("channels").Integer(replay.soundChannels);
    json->Key("seconds").Seconds(seconds).End();
}

}  // namespace

// Each helper writes exactly one JSON value, so it must be called right after its Key. Boxes,
// variable names and SimConnect records come from the host and not from the arguments, which ties
// the call to the flight that has just run.
std::string ReportJson(const Scenario& scenario, const Replay& replay, const FlightTrace& trace,
                       const std::string& soundPicture) {
    // The end is the scenario's end frame turned into time, while the frames field below takes its
    // count from the replay.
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
    json.Break().Key("warnings");
    WriteWarnings(replay, &json);
    json.Break().Key("expectations");
    WriteExpectations(replay, &json);
    json.Break().Key("steps");
    WriteSteps(scenario, trace, &json);
    json.Break().Key("boxes");
    WriteBoxes(trace, &json);
    json.Break().Key("variables");
    WriteVariables(scenario, trace, &json);
    json.Break().Key("ini").String(replay.ini);
    json.Break().Key("sounds");
    WriteSounds(replay.sounds, &json);
    json.Break().Key("simconnect");
    WriteSimConnect(&json);
    json.Break().Key("sound");
    WriteSound(replay, soundPicture, &json);
    json.End();
    // The text is taken after the End that closes the outermost object, so it is one complete JSON
    // value, followed by a newline.
    return json.Text() + "\n";
}

}  // namespace panelhost
