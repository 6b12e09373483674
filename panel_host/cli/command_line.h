// panelhost's command line: its commands, each option with its meaning,
// default and range as --help prints them, read (with CLI11) into the
// records the commands take, each value checked with a message that says
// what the option takes; --version. State: none.
#pragma once

#include <string>
#include <vector>

#include "check/config_check.h"  // CheckOptions
#include "run_records.h"         // RunOptions
#include "studio/studio_session.h" // StudioOptions
#include "suite/suite_records.h" // SuiteOptions

namespace panelhost {

enum class Command { Done, Check, Devices, Report, Run, Test, Studio };

struct CheckArguments {
    std::string module;  // empty: kx4_sound.gau beside the program
    std::string ini;
    CheckOptions options;
    bool verbose = false;  // Wine's own chatter left on
};

struct RunArguments {
    std::string module;
    std::string scenario;
    bool params = false;
    std::string paramsText;
    bool noParams = false;
    int frames = 200;
    double frameMs = 0;  // 0: the scenario's
    bool hostClock = false;
    bool noSimConnect = false;
    bool verbose = false;  // Wine's own chatter left on
    std::string host;      // overrides the scenario's
    double timeoutSeconds = -1;  // the run's time limit; 0 none; below 0: the default for its length
    RunOptions run;
};

struct StudioArguments {
    StudioOptions options;
    bool verbose = false;  // Wine's own chatter left on
};

struct CommandLine {
    Command command = Command::Done;
    int exitCode = 0;  // Done: 0 when help or the version was printed, 2 after a usage error was said
    CheckArguments check;
    RunArguments run;
    SuiteOptions suite;
    StudioArguments studio;
    std::string reportFolder;
};

// Reads argv; prints help, the version or what is wrong itself (Done).
CommandLine ReadCommandLine(int argc, char** argv);

// Each command's options as its parser holds them, positionals left out:
// what its help must name.
struct ListedOption {
    std::vector<std::string> names;  // every name, short ones first: "-j", "--jobs"
    std::string value;               // what its value is called ("N"); empty for a switch
};
struct CommandOptions {
    std::string command;  // empty: the program's own options
    std::vector<ListedOption> options;
};
std::vector<CommandOptions> CommandLineOptions();

}  // namespace panelhost
