// panelhost's command line through the real program: each command's help
// (--help, -h and `help COMMAND` alike, exit 0) names every option its
// parser holds, each with a meaning and, where it takes a value, its
// default; the program's help names every command; --version says the
// program's version, width and commit; a word the parser does not know is
// said with the closest known one, a value out of range with what the option
// takes, and every such usage error exits 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/suite/suite_programs.h"
#include "cli/whole_files.h"
#include "gauge_host/panel_host.h"  // ProgramVersion
#include "temp_folder.h"
#include "test_paths.h"

using namespace panelhost;

namespace {

const size_t MEANING_COLUMN = 30;  // where the help prints an option's meaning

struct Said {
    int exitCode = -1;
    std::string text;  // its output and errors, lines ending in \n
};

// panelhost.exe ARGUMENTS, as a builder types them.
Said Panelhost(const std::string& arguments) {
    static TempFolder folder;
    static int serial = 0;
    std::string program = BinPath("panelhost.exe");
    std::string output = folder.Path("said" + std::to_string(++serial) + ".txt");
    ChildRun child;
    std::string error;
    Said said;
    if (!StartChild(program, "\"" + program + "\" " + arguments, output, &child, &error)) {
        said.text = error;
        return said;
    }
    said.exitCode = FinishChild(&child);
    std::string text;
    ReadWholeFile(output, &text);
    for (char c : text) {
        if (c != '\r') said.text.push_back(c);
    }
    DeleteFileA(output.c_str());
    return said;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

// An option's entry in a help: its first line ("  -j,--jobs N   meaning") and
// the lines of its meaning that follow; empty when the help has none.
std::string EntryOf(const std::string& help, const std::string& names) {
    std::vector<std::string> lines = Lines(help);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string head = "  " + names;
        if (line.compare(0, head.size(), head) != 0 || (line.size() > head.size() && line[head.size()] != ' ')) continue;
        std::string entry = line;
        for (size_t j = i + 1; j < lines.size() && lines[j].compare(0, MEANING_COLUMN, std::string(MEANING_COLUMN, ' ')) == 0 &&
                               lines[j].size() > MEANING_COLUMN;
             ++j) {
            entry += "\n" + lines[j];
        }
        return entry;
    }
    return "";
}

std::string MeaningOf(const std::string& entry) {
    std::string meaning;
    for (const std::string& line : Lines(entry)) {
        if (line.size() > MEANING_COLUMN) meaning += line.substr(MEANING_COLUMN) + " ";
    }
    return meaning;
}

// How a command's help is asked for: three ways, one text.
std::vector<std::string> HelpAsked(const std::string& command) {
    if (command.empty()) return {"--help", "-h", "help"};
    return {command + " --help", command + " -h", "help " + command};
}

TEST(CommandLineTest, EachCommandsHelpNamesEveryOptionWithItsMeaningAndDefault) {
    std::vector<CommandOptions> commands = CommandLineOptions();
    ASSERT_GE(commands.size(), 8u);  // the program's own, check, devices, report, run, test, studio, help
    for (const CommandOptions& command : commands) {
        std::vector<std::string> asked = HelpAsked(command.command);
        Said help = Panelhost(asked.front());
        EXPECT_EQ(0, help.exitCode) << asked.front() << "\n" << help.text;
        std::string usage = command.command.empty() ? "Usage: panelhost " : "Usage: panelhost " + command.command;
        EXPECT_NE(std::string::npos, help.text.find(usage)) << asked.front() << "\n" << help.text;
        for (size_t i = 1; i < asked.size(); ++i) {
            Said again = Panelhost(asked[i]);
            EXPECT_EQ(0, again.exitCode) << asked[i];
            EXPECT_EQ(help.text, again.text) << asked[i] << " differs from " << asked.front();
        }
        for (const ListedOption& option : command.options) {
            std::string names = Joined(option.names);
            std::string entry = EntryOf(help.text, names + (option.value.empty() ? "" : " " + option.value));
            ASSERT_FALSE(entry.empty()) << asked.front() << " does not name " << names << "\n" << help.text;
            std::string meaning = MeaningOf(entry);
            EXPECT_GE(meaning.size(), 10u) << asked.front() << ": " << names << " has no meaning:\n" << entry;
            if (!option.value.empty()) {
                EXPECT_NE(std::string::npos, meaning.find("default")) << asked.front() << ": " << names
                                                                      << " says no default:\n" << entry;
            }
        }
    }
}

TEST(CommandLineTest, TheProgramsHelpNamesEveryCommand) {
    Said help = Panelhost("--help");
    for (const CommandOptions& command : CommandLineOptions()) {
        if (command.command.empty()) continue;
        std::string entry = EntryOf(help.text, command.command);
        EXPECT_GE(MeaningOf(entry).size(), 10u) << "panelhost --help does not say what " << command.command
                                                << " does:\n" << help.text;
    }
    // Nothing asked is a usage error: the same list, on the error stream.
    Said nothing = Panelhost("");
    EXPECT_EQ(2, nothing.exitCode);
    EXPECT_EQ(help.text, nothing.text);
}

TEST(CommandLineTest, VersionSaysTheProgramsVersionWidthAndCommit) {
    std::string width = sizeof(void*) == 8 ? "64-bit" : "32-bit";
    std::string expected = "panelhost " + ProgramVersion(BinPath("panelhost.exe")) + ", " + width + ", ";
    for (const char* asked : {"--version", "run --version"}) {
        Said version = Panelhost(asked);
        EXPECT_EQ(0, version.exitCode) << asked;
        ASSERT_EQ(expected, version.text.substr(0, expected.size())) << asked;
        // Which commit: version_commit_test.sh.
        std::string commit = version.text.substr(expected.size());
        EXPECT_TRUE(commit.compare(0, 7, "commit ") == 0 || commit == "no commit: built outside a git checkout\n")
            << asked << ": " << version.text;
        EXPECT_EQ(1u, Lines(version.text).size()) << asked << ": " << version.text;
    }
    EXPECT_NE(std::string::npos, ProgramVersion(BinPath("panelhost.exe")).find('.'));
}

// Usage errors: the exit status 2 and what is said, in the program's words.
struct Refused {
    const char* arguments;
    const char* said;
};

void ExpectRefused(const Refused& c) {
    Said said = Panelhost(c.arguments);
    EXPECT_EQ(2, said.exitCode) << c.arguments << "\n" << said.text;
    EXPECT_NE(std::string::npos, said.text.find(c.said)) << c.arguments << ": said\n" << said.text;
}

TEST(CommandLineTest, AWordNotKnownIsSaidWithTheClosestKnownOne) {
    const Refused cases[] = {
        {"run --scenaro x.scn", "panelhost run: --scenaro: not an option here (the closest: --scenario)\n"},
        {"run --verison", "panelhost run: --verison: not an option here (the closest: --version)\n"},
        {"test --stirct", "panelhost test: --stirct: not an option here (the closest: --strict)\n"},
        {"test --shrad=2/4", "panelhost test: --shrad=2/4: not an option here (the closest: --shard)\n"},
        {"check --no-devices a.ini", "panelhost check: --no-devices: not an option here (the closest: --no-device)\n"},
        {"test --hlep", "panelhost test: --hlep: not an option here (the closest: --help)\n"},
        {"tset", "panelhost: tset: not a command (the closest: test)\n"},
        {"help chekc", "chekc: not a command (the closest: check)\n"},
        // Nothing close: no guess.
        {"test --bogus", "panelhost test: --bogus: not an option here\n"},
        {"fly", "panelhost: fly: not a command\n"},
        {"run -x", "panelhost run: -x: not an option here\n"},
        // Words beyond what a command takes.
        {"check a.gau b.ini c.ini", "panelhost check: c.ini: one word more than check takes"},
        {"run a.gau b.gau", "panelhost run: b.gau: one word more than run takes"},
        {"devices now", "panelhost devices: now: one word more than devices takes"},
        {"studio a b", "panelhost studio: b: one word more than studio takes"},
        {"studio --prot 8080", "panelhost studio: --prot: not an option here (the closest: --port)\n"},
    };
    for (const Refused& c : cases) ExpectRefused(c);
}

TEST(CommandLineTest, AValueOutOfRangeIsSaidWithWhatTheOptionTakes) {
    const Refused cases[] = {
        {"run --render-rate 100", "--render-rate 100: a whole number of Hz from 8000 to 192000"},
        {"run --render-rate 48000.5", "--render-rate 48000.5: a whole number of Hz from 8000 to 192000"},
        {"run --frame-ms 0", "--frame-ms 0: from 1 to 1000 ms"},
        {"run --frames -1", "--frames -1: a whole number from 0 to 86400 s of frames"},
        {"run --frame-ms 1000 --frames 86401", "--frames 86401: a whole number from 0 to 86400 s of frames"},
        {"run --warmup-ms soon", "--warmup-ms soon: a whole number of ms from 0 to 60000"},
        {"run --replays -2", "--replays -2: a whole number from 0 to"},
        {"run --baseline-tolerance 300", "--baseline-tolerance 300: from 0 to 200 dB"},
        {"run --band-tolerance 300", "--band-tolerance 300: from 0 to 200 dB"},
        {"run --params a --no-params", "--params excludes --no-params"},
        {"run --baseline a --write-baseline b", "--baseline excludes --write-baseline"},
        {"run --out", "--out: 1 required DIR missing"},
        {"test -j 0", "-j 0: not a number of scenarios at once (-j takes 1 to 64)"},
        {"test -j65", "-j 65: not a number of scenarios at once (-j takes 1 to 64)"},
        {"test --jobs=many", "-j many: not a number of scenarios at once (-j takes 1 to 64)"},
        {"test --baseline-tolerance -1", "--baseline-tolerance -1: from 0 to 200 dB"},
        {"test --band-tolerance loose", "--band-tolerance loose: from 0 to 200 dB"},
        {"test --shard 0/4", "--shard 0/4: I/N, the I-th of N parts (1 <= I <= N <= 1000)"},
        {"test --shard 5/4", "--shard 5/4: I/N, the I-th of N parts"},
        {"test --shard 2", "--shard 2: I/N, the I-th of N parts"},
        {"test --shard 1/1001", "--shard 1/1001: I/N, the I-th of N parts"},
        {"test --shard 2/4 --require-coverage", "--require-coverage needs the whole suite"},
        {"studio --port 65536", "--port 65536: a port from 0 to 65535 (0: a free one)"},
        {"studio --port -1", "--port -1: a port from 0 to 65535 (0: a free one)"},
        {"studio --rate 0", "--rate 0: frames a second, from 1 to 1000"},
        {"studio --rate fast", "--rate fast: frames a second, from 1 to 1000"},
        {"check", "panelhost check: no INI named (panelhost check [MODULE] INI)"},
        {"report", "panelhost report: DIR is required"},
        {"help nosuch", "nosuch: not a command"},
    };
    for (const Refused& c : cases) ExpectRefused(c);
}

// A path as a Linux shell under Wine gives it, /work/..., is a file, not an
// option; an option given again for more takes one word each time.
TEST(CommandLineTest, APathWithSlashesIsAWordNotAnOption) {
    ExpectRefused({"run /no/such/module.gau --frames 1", "panelhost: no module /no/such/module.gau: looked for"});
    ExpectRefused({"run --watch A --watch B /no/such/module.gau", "panelhost: no module /no/such/module.gau: looked for"});
}

// --script is --scenario's older name: the file is read as the scenario.
TEST(CommandLineTest, TheScenarioIsTakenByEitherName) {
    TempFolder folder;
    std::string scenario = folder.Write("late.scn", "at 1s set engine 2\nat 0.5s set engine 0\n");
    for (const char* option : {"--scenario", "--script"}) {
        Said said = Panelhost(std::string("run ") + option + " \"" + scenario + "\"");
        EXPECT_EQ(2, said.exitCode) << option;
        EXPECT_NE(std::string::npos, said.text.find("late.scn:2: expected a time not before the previous step's"))
            << option << ": said\n" << said.text;
    }
}

}  // namespace

