// run.json, the report page's data, against run.schema.json, the contract
// it is written and read by: a real run of the sound module (every kind of
// expectation met and unmet, steps, boxes, watched variables, sound lanes
// with volume, pan, rate and a failed sound, SimConnect, the render) holds
// to it, and the same file with any field the page reads dropped or of
// another type does not. The page's browser test checks the same file
// against the same schema with a validator of its own.
#include <gtest/gtest.h>

#include <stdio.h>

#include <iterator>  // std::begin, std::end
#include <string>
#include <vector>

#include "cli/run_records.h"
#include "cli/scenario.h"
#include "cli/flight/scenario_run.h"
#include "file_bytes.h"
#include "json_schema.h"
#include "json_value.h"
#include "temp_folder.h"
#include "test_paths.h"
#include "wav_builder.h"

using namespace panelhost;

namespace {

json::Value ParsedFile(const std::string& path) {
    json::Value value;
    std::string error;
    EXPECT_TRUE(json::Parse(ReadAll(path), &value, &error)) << path << ": " << error;
    return value;
}

// The member or item a JSON pointer names ("/sounds/2/failed/0"), and its parent.
json::Value* Find(json::Value* root, const std::string& pointer, json::Value** parent, std::string* last) {
    json::Value* at = root;
    *parent = nullptr;
    for (size_t from = 1; at != nullptr && from <= pointer.size();) {
        size_t to = pointer.find('/', from);
        if (to == std::string::npos) to = pointer.size();
        *last = pointer.substr(from, to - from);
        *parent = at;
        if (at->type == json::Value::Type::Object) {
            at = at->Member(*last);
        } else if (at->type == json::Value::Type::Array) {
            size_t index = static_cast<size_t>(atoi(last->c_str()));
            at = index < at->items.size() ? &at->items[index] : nullptr;
        } else {
            at = nullptr;
        }
        from = to + 1;
    }
    return at;
}

void Drop(json::Value* parent, const std::string& last) {
    if (parent->type == json::Value::Type::Array) {
        parent->items.erase(parent->items.begin() + atoi(last.c_str()));
        return;
    }
    for (auto it = parent->members.begin(); it != parent->members.end(); ++it) {
        if (it->first != last) continue;
        parent->members.erase(it);
        return;
    }
}

// A value of another type than the one it has: what a writer's slip would leave.
json::Value Mistyped(const json::Value& value) {
    json::Value other;
    switch (value.type) {
        case json::Value::Type::String: other.type = json::Value::Type::Number, other.number = 7; break;
        case json::Value::Type::Number: other.type = json::Value::Type::String, other.text = "7"; break;
        case json::Value::Type::Bool: other.type = json::Value::Type::String, other.text = "true"; break;
        case json::Value::Type::Array: other.type = json::Value::Type::Object; break;
        case json::Value::Type::Object: other.type = json::Value::Type::Array; break;
        case json::Value::Type::Null: other.type = json::Value::Type::Number, other.number = 7; break;
    }
    return other;
}

// Every field report.html reads, by where the flight below leaves one. An
// item of a list of any length cannot be missed, only mistyped; an item of a
// [time, value] pair can.
struct PageField {
    const char* pointer;
    bool required;
};
const PageField PAGE_READS[] = {
    {"/scenario", true}, {"/module", true}, {"/frameSeconds", true}, {"/endSeconds", true}, {"/frames", true},
    {"/met", true}, {"/unmet", true}, {"/problems", true},
    {"/warnings", true}, {"/warnings/1/kind", true}, {"/warnings/1/file", true}, {"/warnings/1/line", true},
    {"/warnings/1/also", true}, {"/warnings/1/at", true}, {"/warnings/1/text", true},
    {"/expectations", true}, {"/expectations/0/file", true}, {"/expectations/0/line", true},
    {"/expectations/0/text", true}, {"/expectations/0/kind", true}, {"/expectations/0/from", true},
    {"/expectations/0/to", true}, {"/expectations/0/met", true}, {"/expectations/0/found", true},
    {"/expectations/0/span", true}, {"/expectations/11/failedAt", true},
    {"/steps", true}, {"/steps/0/at", true}, {"/steps/0/line", true}, {"/steps/0/text", true},
    {"/steps/0/frame", true}, {"/steps/0/written", true},
    {"/boxes", true}, {"/boxes/0/at", true}, {"/boxes/0/caption", true}, {"/boxes/0/text", true},
    {"/variables", true}, {"/variables/0/name", true}, {"/variables/0/points", true},
    {"/variables/0/points/0/0", true}, {"/variables/0/points/0/1", true},
    {"/sounds", true}, {"/sounds/0/index", true}, {"/sounds/0/control", true}, {"/sounds/0/file", true},
    {"/sounds/0/path", true}, {"/sounds/0/state", true}, {"/sounds/0/state/0/0", true},
    {"/sounds/0/state/0/1", true}, {"/sounds/0/volume", true}, {"/sounds/0/volume/0/1", true},
    {"/sounds/0/pan", true}, {"/sounds/0/pan/0/1", true}, {"/sounds/2/failed", true},
    {"/sounds/2/failed/0/0", true}, {"/sounds/2/failed/0/1", true},
    {"/sounds/0/sharedWith", true}, {"/sounds/0/sharedWith/0", false}, {"/sounds/3/othersPlay", true},
    {"/sounds/3/othersPlay/0/0", true}, {"/sounds/3/othersPlay/0/1", true},
    {"/variables/0/written", true}, {"/variables/0/written/0/0", true}, {"/variables/0/written/0/1", true},
    {"/simconnect", true}, {"/simconnect/calls", true}, {"/simconnect/calls/0", false},
    {"/simconnect/events", true}, {"/simconnect/events/0", false},
    {"/sound", true}, {"/sound/seconds", true}, {"/sound/wav", true}, {"/sound/png", true},
    {"/sound/channels", true},
};

// And every field a suite (`panelhost test`) reads for its coverage of the sounds.
const PageField SUITE_READS[] = {
    {"/ini", true}, {"/sounds/0/key", true}, {"/sounds/0/coverage", true}, {"/sounds/0/coverage/once", true},
    {"/sounds/0/coverage/looped", true}, {"/sounds/0/coverage/stopped", true}, {"/sounds/0/coverage/failed", true},
    {"/sounds/0/coverage/volume", true}, {"/sounds/0/coverage/pan", true}, {"/sounds/0/coverage/rate", true},
    {"/sounds/0/coverage/commands", true},
};

std::vector<PageField> AllReads() {
    std::vector<PageField> reads(std::begin(PAGE_READS), std::end(PAGE_READS));
    reads.insert(reads.end(), std::begin(SUITE_READS), std::end(SUITE_READS));
    return reads;
}

// Some error stands at the path or below it.
bool ErrorAt(const std::vector<std::string>& errors, const std::string& path) {
    for (const std::string& e : errors) {
        if (e.compare(0, path.size() + 1, path + ":") == 0 || e.compare(0, path.size() + 1, path + "/") == 0) return true;
    }
    return false;
}

class RunJsonSchemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("APPDATA", folder.Path("appdata").c_str());
        folder.Write("tone.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 22050, 1000, 0.5)));
        folder.Write("blip.wav", wav::PcmWave(1, 22050, 16, wav::Tone16(22050, 2205, 500, 0.5)));
        folder.Write("sound.ini",
                     "[Config]\nMaxSounds=4\nErrorFlag=-1\n"
                     "[Sounds]\nSound00=tone.wav,-600\nSound01=blip.wav\nSound02=missing.wav\nSound03=tone.wav\n"
                     "[LVars]\nLvar00=engine\nLvar01=blip\nLvar02=broken\nLvar03=engine_twin\n"
                     "[Volume_Variables]\nLvar00=engine_volume\n[Pan_Variables]\nLvar00=engine_pan\n"
                     "[Frequency_Variables]\nLvar00=engine_rate\n");
        schema = ParsedFile(std::string("Z:") + KX4_SOURCE_DIR + "/panel_host/cli/report/run.schema.json");
    }

    // Every kind of expectation, met and unmet; a sound that fails for want of
    // its file; one that shares the engine's file (its buffer) and is never
    // commanded; a warning (a variable the module never uses).
    json::Value FlyEverything() {
        const char* text =
            "module %s\nini sound.ini\nrate 50\nclock host\n"
            "watch engine engine_volume never_made\n"
            "at 2 set engine_volume -1000\nset engine_pan 2000\nset engine_rate 11025\nset engine 2\nset blip 1\n"
            "set blipp 1\nsimevent ENGINE_AUTO_START\n"
            "at 10 expect engine == 2\nexpect engine == 7\nexpect box \"kx4_sound.gau\"\n"
            "expect box \"no such box\"\nexpect no box\nexpect no box \"no such box\"\nexpect rate engine == 22050\n"
            "expect sound from 0.1s to 0.3s\nexpect silence left from 0.1s to 0.3s\n"
            "expect silence right from 0s to 0.03s\n"
            "expect looping engine from 0.1s to 0.5s\nexpect stopped engine from 0.5s to 0.7s\n"
            "expect playing blip from 0.04s to 0.1s\nexpect level == -200 from 0.1s to 0.3s\n"
            // The rate set in the frame the sound loads: the load gives it the file's own.
            "expect rate engine == 11025 from 0.1s to 0.5s\nexpect engine == 2 from 0.1s to 0.5s\n"
            "expect engine == 2 from 0.5s to 0.7s\n"
            "at 12 set broken 2\nat 30 set engine 0\nat 40\n";
        char scenarioText[2048];
        snprintf(scenarioText, sizeof(scenarioText), text, BinPath("kx4_sound.gau").c_str());
        Scenario scenario;
        std::string error;
        EXPECT_TRUE(ParseScenarioText(scenarioText, "everything.scn", folder.Root() + "\\", &scenario, &error)) << error;
        RunOptions options;
        options.quiet = true;
        options.warmupMs = 0;
        options.noDevice = true;
        options.outFolder = folder.Path("out");
        RunResult result = RunScenario(scenario, options);
        EXPECT_EQ(1, result.exitCode) << "unmet on purpose";
        EXPECT_EQ("", result.error);
        for (const char* file : {"run.json", "report.html", "sound.png", "sound.wav", "steps.wav", "trace.csv",
                                 "boxes.txt", "simconnect.txt", "steps.txt"}) {
            written.push_back(folder.Path(std::string("out\\") + file));
        }
        return ParsedFile(folder.Path("out\\run.json"));
    }

    void TearDown() override {
        for (const std::string& file : written) DeleteFileA(file.c_str());
        RemoveDirectoryA(folder.Path("out").c_str());
    }

    TempFolder folder;
    json::Value schema;
    std::vector<std::string> written;
};

TEST_F(RunJsonSchemaTest, ARealRunsRunJsonHoldsToTheSchema) {
    json::Value run = FlyEverything();
    json::SchemaCheck check(schema);
    std::vector<std::string> errors = check.Errors(run);
    for (const std::string& e : errors) ADD_FAILURE() << e;

    // The file holds one of everything the page and the suite read, so the check above saw each.
    for (const PageField& field : AllReads()) {
        json::Value* parent = nullptr;
        std::string last;
        EXPECT_NE(nullptr, Find(&run, field.pointer, &parent, &last)) << field.pointer << " is not in the run's run.json";
    }
    size_t met = 0, unmet = 0;
    std::string kinds;
    for (const json::Value& e : run.Member("expectations")->items) {
        (e.Member("met")->boolean ? met : unmet) += 1;
        kinds += e.Member("kind")->text + " ";
    }
    EXPECT_EQ(9u, met);
    EXPECT_EQ(8u, unmet);
    EXPECT_EQ("value value box box nobox nobox rate sound silence silence looping stopped playing level rate value value ",
              kinds);
    EXPECT_EQ(9, run.Member("met")->number);
    // In the order of their lines: the watch (line 5, found after the run) before the set (line 11).
    ASSERT_EQ(2u, run.Member("warnings")->items.size()) << "watch never_made, set blipp";
    EXPECT_EQ("variable", run.Member("warnings")->items[0].Member("kind")->text);
    EXPECT_EQ(0u, run.Member("warnings")->items[0].Member("text")->text.find("watch never_made: "));
    EXPECT_EQ(0u, run.Member("warnings")->items[1].Member("text")->text.find("set blipp: "));
    EXPECT_EQ(json::Value::Type::Null, run.Member("variables")->items[2].Member("points")->items[0].items[1].type)
        << "a watched variable the run never made";
    std::string ini = run.Member("ini")->text;
    EXPECT_EQ(folder.Path("sound.ini"), ini) << "the INI as a full path";
    const json::Value& engine = *run.Member("sounds")->items[0].Member("coverage");
    EXPECT_TRUE(engine.Member("looped")->boolean);
    EXPECT_TRUE(engine.Member("volume")->boolean);
    EXPECT_TRUE(engine.Member("rate")->boolean);
    EXPECT_TRUE(run.Member("sounds")->items[2].Member("coverage")->Member("failed")->boolean);
    // The panel's writes to the engine's variable at their frames (2 and 30 of 50 a second).
    const std::vector<json::Value>& written = run.Member("variables")->items[0].Member("written")->items;
    ASSERT_EQ(2u, written.size());
    EXPECT_EQ(0.04, written[0].items[0].number);
    EXPECT_EQ(2, written[0].items[1].number);
    EXPECT_EQ(0.6, written[1].items[0].number);
    EXPECT_EQ(0, written[1].items[1].number);
}

// What the page reads and the schema names: the file with one field gone,
// or of another type, is refused, the error naming where.
TEST_F(RunJsonSchemaTest, ADroppedOrMistypedFieldThePageReadsIsRefused) {
    const json::Value run = FlyEverything();
    json::SchemaCheck check(schema);
    ASSERT_TRUE(check.Errors(run).empty());
    for (const PageField& page : AllReads()) {
        const std::string pointer = page.pointer;
        for (bool drop : {true, false}) {
            if (drop && !page.required) continue;
            SCOPED_TRACE((drop ? "dropped " : "mistyped ") + pointer);
            json::Value changed = run;
            json::Value* parent = nullptr;
            std::string last;
            json::Value* field = Find(&changed, pointer, &parent, &last);
            ASSERT_NE(nullptr, field);
            if (drop) Drop(parent, last);
            else *field = Mistyped(*field);
            std::vector<std::string> errors = check.Errors(changed);
            // Dropped: the object or pair that held it is refused; mistyped: the field itself.
            EXPECT_TRUE(ErrorAt(errors, drop ? pointer.substr(0, pointer.rfind('/')) : pointer))
                << (errors.empty() ? "no error" : errors[0]);
        }
    }
}

// A field the schema does not name is refused too: a new field is described first.
TEST_F(RunJsonSchemaTest, AFieldTheSchemaDoesNotNameIsRefused) {
    json::Value run = FlyEverything();
    json::SchemaCheck check(schema);
    json::Value extra;
    extra.type = json::Value::Type::Bool;
    run.Member("expectations")->items[0].members.push_back({"severity", extra});
    std::vector<std::string> errors = check.Errors(run);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("/expectations/0/severity: nothing is allowed here", errors[0]);
}

}  // namespace
