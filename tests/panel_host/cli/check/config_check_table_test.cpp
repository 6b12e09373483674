// What `panelhost check` lists is what the module takes: for the project's
// own configuration files and a series of generated ones (ini_generator.h),
// every sound's file, volume, control and variables, the engine-wide names,
// the count and the error flag in the check's listing are held against the
// table the real kx4_sound.gau built from the same file, read in place.
// KX4_CHECK_TABLE_SEED and KX4_CHECK_TABLE_CASES pick the generated files.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cli/check/config_check.h"
#include "cli/text_encoding.h"  // FromAnsi
#include "ini_generator.h"
#include "read_ways.h"
#include "sound_module/config/config_loader.h"  // ConfigNames, TOO_LONG_MARK

namespace {

// [SECTION] The module's table, as the check's listing shows it

std::string Name(const LVarSlot* slot) {
    return slot == nullptr ? "" : std::string(slot->name, strnlen(slot->name, LVAR_NAME_SIZE));
}

std::string SoundLine(const cSoundEntry& e, const cSoundDetails& d, int index) {
    std::string file(d.fileName, strnlen(d.fileName, TEXT_SIZE));
    bool refused = file.rfind(TOO_LONG_MARK, 0) == 0;
    char head[32];
    snprintf(head, sizeof(head), "sound   %02d: ", index);
    std::string line = head + (refused ? std::string("(refused)") : file) + ", volume " + std::to_string(e.volume) +
                       ", control " + (Name(&d.control).empty() ? "(none)" : Name(&d.control));
    const char* const kinds[] = {", volume ", ", pan ", ", rate "};
    const LVarSlot* variables[] = {d.volumeVar, d.panVar, d.frequencyVar};
    for (int v = 0; v < 3; ++v) {
        if (!Name(variables[v]).empty()) line += kinds[v] + Name(variables[v]);
    }
    return line;
}

// The lines the listing must hold, each as it starts: the count and error
// flag, the engine-wide names, every sound.
std::vector<std::string> ExpectedLines(HMODULE module) {
    std::vector<std::string> lines;
    cSoundEntry** table = read_ways::ModuleGlobal<cSoundEntry*>(module, "SoundTable");
    cSoundDetails** details = read_ways::ModuleGlobal<cSoundDetails*>(module, "SoundDetails");
    int* count = read_ways::ModuleGlobal<int>(module, "SoundCount");
    int* errorFlag = read_ways::ModuleGlobal<int>(module, "errorFlagValue");
    LVarSlot* names = read_ways::ModuleGlobal<LVarSlot>(module, "ConfigVariables");
    if (!table || !details || !count || !errorFlag || !names || *table == nullptr) return lines;
    lines.push_back("key     [Config] MaxSounds = " + std::to_string(*count) + " (");
    lines.push_back("key     [Config] ErrorFlag = " + std::to_string(*errorFlag) + " (");
    for (int i = 0; i < ConfigVariableCount; ++i) {
        std::string name = Name(&names[i]);
        lines.push_back(std::string("key     [Config] ") + ConfigNames[i].key + " = " + (name.empty() ? "(none)" : name) +
                        " (");
    }
    std::string global = Name(&(*details)[*count].control);
    lines.push_back("key     [Config] GlobalCommands = " + (global.empty() ? "(none)" : global) + " (");
    for (int i = 0; i < *count; ++i) lines.push_back(SoundLine((*table)[i], (*details)[i], i));
    return lines;
}

// The check's listing, a line each, without its note of a percentage (the
// table keeps the volume, not how it was written).
std::vector<std::string> Listing(const std::string& report) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        std::string line = report.substr(at, end - at);
        size_t note = line.find(" (a percentage)");
        if (line.rfind("sound   ", 0) == 0 && note != std::string::npos) line.erase(note, strlen(" (a percentage)"));
        if (line.rfind("key     ", 0) == 0 || line.rfind("sound   ", 0) == 0) lines.push_back(line);
        at = end == std::string::npos ? report.size() : end + 1;
    }
    return lines;
}

// Where the listing misses an expected line; empty when it holds them all,
// and as many sounds as the table.
std::string Missing(const std::vector<std::string>& expected, const std::vector<std::string>& listing) {
    size_t sounds = 0;
    for (const std::string& line : listing) sounds += line.rfind("sound   ", 0) == 0 ? 1 : 0;
    for (const std::string& want : expected) {
        bool sound = want.rfind("sound   ", 0) == 0;
        bool found = false;
        for (const std::string& line : listing) found = found || (sound ? line == want : line.rfind(want, 0) == 0);
        if (!found) return "the listing lacks: " + want;
    }
    size_t tableSounds = 0;
    for (const std::string& want : expected) tableSounds += want.rfind("sound   ", 0) == 0 ? 1 : 0;
    if (sounds != tableSounds) return std::to_string(sounds) + " sounds listed, " + std::to_string(tableSounds) + " in the table";
    return "";
}

// [SECTION] The comparison

std::string Folder() { return BinPath("config_check_table_test.d"); }

class CheckAgainstTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveTree(Folder());
        ASSERT_TRUE(MakeFolders(Folder()));
        ASSERT_TRUE(module.Load(BinPath("kx4_sound.gau"), panelhost::TimerMode::HostClock)) << module.LoadError();
    }
    void TearDown() override {
        module.Unload();
        RemoveTree(Folder());
    }

    // The lines the file's table must show, from a load in a fresh host: the
    // update that locates and loads the file.
    std::vector<std::string> TableLines(const std::string& path) {
        panelhost::ResetHost();
        module.SetParameters(path.c_str());
        module.Start();
        module.Install();
        module.Frame();
        std::vector<std::string> lines = ExpectedLines(module.Handle());
        module.Stop();
        // The table holds the module's text (ANSI); the check prints it in UTF-8.
        for (std::string& line : lines) line = panelhost::FromAnsi(line);
        return lines;
    }

    // The file loaded by the module, then checked; where they differ, or empty.
    std::string Compare(const std::string& path) {
        std::vector<std::string> expected = TableLines(path);
        if (expected.empty()) return "the module built no table";
        panelhost::ConfigCheck check = panelhost::CheckSoundConfig("", path, panelhost::CheckOptions{false});
        std::string missing = Missing(expected, Listing(check.report));
        return missing.empty() ? "" : missing + "\n--- the check:\n" + check.report;
    }

    panelhost::GaugeModule module;
};

}  // namespace

TEST_F(CheckAgainstTableTest, TheProjectsOwnFilesListWhatTheModuleTakes) {
    for (const char* file : {"/examples/demo_aircraft/sound.ini", "/tests/support/check_fixture/problems.ini"}) {
        SCOPED_TRACE(file);
        // A Windows path, as a panel's parameter text gives it: the check shows paths made full.
        std::string path = std::string("Z:") + KX4_SOURCE_DIR + file;
        for (char& c : path) c = c == '/' ? '\\' : c;
        EXPECT_EQ("", Compare(path));
    }
}

TEST_F(CheckAgainstTableTest, GeneratedFilesListWhatTheModuleTakes) {
    const ini_generator::Series series =
        ini_generator::SeriesFrom("KX4_CHECK_TABLE_SEED", 0x5EC7, "KX4_CHECK_TABLE_CASES", 400);
    printf("check against the table: seed 0x%llX, %llu files (KX4_CHECK_TABLE_SEED, KX4_CHECK_TABLE_CASES)\n",
           series.seed, series.cases);
    int failures = 0;
    for (unsigned long long n = 0; n < series.cases; ++n) {
        std::string text = ini_generator::GeneratedIni(series.seed, n);
        std::string path = Folder() + "\\case" + std::to_string(n) + ".ini";
        ASSERT_TRUE(WriteTextFile(path, text));
        read_ways::Age(path);
        std::string difference = Compare(path);
        if (!difference.empty() && ++failures <= 3) {
            ADD_FAILURE() << "file " << n << " of seed 0x" << std::hex << series.seed << std::dec << ": " << difference
                          << "\n--- the file:\n"
                          << read_ways::Shown(text);
        }
        DeleteFileA(path.c_str());
    }
    EXPECT_EQ(0, failures) << "of " << series.cases << " files";
}
