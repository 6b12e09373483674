// panelhost's command line, read with CLI11: a command a subcommand, each
// option with its meaning, range and default in its help line. CLI11 takes
// the options' text; the numbers are checked here, after it, so that a
// value out of range is said as the option's own message (what it takes).
// Holds no state beyond one reading.
//
// [SECTION] Help text: wrapping, the commands' own words
// [SECTION] Checked values
// [SECTION] The parser: every command and option
// [SECTION] After parsing: unknown options, values, the records
#include "command_line.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>  // strtol, strtod

#include <algorithm>
#include <map>
#include <memory>

#include <CLI/CLI.hpp>

#include "../gauge_host/panel_host.h"  // ProgramVersion
#include "run_guard.h"                 // the time limit's default and range
#include "../render/sound_render.h"    // the render's rates
#include "closest_name.h"              // ClosestName
#include "program_files.h"             // OwnProgramPath, OwnWidth
#include "scenario.h"                  // MAX_SCENARIO_SECONDS, the frame's default length

namespace panelhost {

// extern is needed on a constant pointer, which would otherwise be internal to this file. It
// stands outside the unnamed namespace below, since a name declared in there would be another one
// that nothing defines.
extern const char* const BUILD_COMMIT;  // written by CMake (cmake/build_commit.cmake)

namespace {

// [SECTION] Help text ------------------------------------------------------------

constexpr size_t HELP_COLUMN = 30;  // where an option's meaning begins
// Meaning wraps to what the option column leaves, 79 - 30 = 49 characters.
constexpr size_t HELP_WIDTH = 79;   // a help line's most characters

// The text in lines of at most `width` characters, broken at spaces.
std::string Wrapped(const std::string& text, size_t width) {
    // out collects the finished lines and line the one being filled. A word longer than width is
    // not split: it gets a line of its own, which is then wider than asked.
    std::string out, line;
    size_t at = 0;
    while (at < text.size()) {
        size_t space = text.find(' ', at);
        std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? text.size() : space + 1;
        // The 1 is the space that would join the word. With width 10, "one two" (7) and "six" make
        // 11, so "six" starts a new line.
        if (!line.empty() && line.size() + 1 + word.size() > width) out += line + "\n", line.clear();
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}
std::string Meaning(const std::string& text) { return Wrapped(text, HELP_WIDTH - HELP_COLUMN); }

const char* const DOCS = "scenarios.md (in docs/, and beside INSTALL.md in dist)";

// CLI11's layout in panelhost's words: a command's help opens with
// "panelhost COMMAND: what it does" and its own usage line; an option shows
// its value's label alone, its range and default being in its meaning.
class HelpLayout : public CLI::Formatter {
public:
    // Filled by AddCommand and Build and read when help is made; a name without an entry falls
    // back to CLI11's own usage line.
    std::map<std::string, std::string> usages;  // a command's name (the program's: "panelhost"): its usage

    std::string make_description(const CLI::App* app) const override {
        std::string text = app->get_description();
        // A command's summary arrives already broken by Meaning for the narrow column of the
        // command list. At the top of its own help it gets the full width, so the old breaks
        // become spaces before Wrapped sets new ones.
        std::replace(text.begin(), text.end(), '\n', ' ');
        // Only a command has a parent; the program's own description already opens with its name.
        if (app->get_parent() != nullptr) text = "panelhost " + app->get_name() + ": " + text;
        return Wrapped(text, HELP_WIDTH) + "\n";
    }
    std::string make_usage(const CLI::App* app, std::string name) const override {
        auto usage = usages.find(app->get_name());
        return usage == usages.end() ? Formatter::make_usage(app, name) : "Usage: " + usage->second + "\n";
    }
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_option_text().empty() ? "" : " " + option->get_option_text();
    }
};

std::string OwnVersion() { return ProgramVersion(OwnProgramPath()); }

// A help line's numbers, from the constants the checks use.
std::string Text(const char* format, double a, double b = 0, double c = 0) {
    // All numbers travel as double, so the formats passed here use %.0f or %g even for whole
    // constants; %d would read the wrong type. Trailing numbers a format does not name are
    // ignored. The result is cut at 255 characters.
    char text[256];
    snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

// [SECTION] Checked values ---------------------------------------------------------

bool WholeNumber(const std::string& text, long low, long high, long* value) {
    // Takes the whole text or nothing: "12x" stops strtol at the x, so *end is not the terminator
    // and the text is refused. *value is written on success only, which leaves a default in place
    // after a refusal.
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older ERANGE would refuse a good
    // number.
    errno = 0;
    long number = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || number < low || number > high) return false;
    *value = number;
    return true;
}

bool Number(const std::string& text, double low, double high, double* value) {
    char* end = nullptr;
    double number = strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan" and turns an overflow into infinity. NaN compares false
    // with both bounds, so without isfinite it would pass the range.
    if (text.empty() || *end != '\0' || !std::isfinite(number) || number < low || number > high) return false;
    *value = number;
    return true;
}

// These limits feed both the help text and the checks after parsing, so a change here alters the
// two together.
constexpr long MAX_WARMUP_MS = 60000;
constexpr long MAX_REPLAYS = 1000000;
constexpr double MAX_TOLERANCE_DB = 200;

// [SECTION] The parser ---------------------------------------------------------------

// The options' text as given, checked and turned into the records after parsing.
struct Given {
    // Kept as text so that an empty string means the option was not given, and the record keeps
    // its default. run and test have strings of their own for options of the same name, since each
    // command binds its own.
    std::string frames, warmupMs, frameMs, replays, renderRate, runTolerance, runBandTolerance;
    std::string jobs, suiteTolerance, suiteBandTolerance, shard;
    std::string runTimeout, suiteTimeout;
    std::string studioPort, studioRate;
    bool checkNoDevice = false;  // CheckOptions says it the other way round
    std::string helpCommand;
    bool version = false;
};

// CLI11 is handed references into given and line when the options are added, and the command
// pointers are to objects app owns. A Parser therefore stays where it was built: one copied or
// moved after Build would have options writing into the old object.
struct Parser {
    CLI::App app{"panelhost: the stand-in simulator. It loads a gauge module as a simulator's panel system does, "
                 "flies scenarios against it frame by frame, renders its sound and checks what you expect of it.",
                 "panelhost"};
    // Shared with app through formatter(), and kept here too because AddCommand adds usage lines
    // and PrintHelp calls it directly.
    std::shared_ptr<HelpLayout> layout = std::make_shared<HelpLayout>();
    CLI::App* check = nullptr;
    CLI::App* devices = nullptr;
    CLI::App* report = nullptr;
    CLI::App* run = nullptr;
    CLI::App* test = nullptr;
    CLI::App* studio = nullptr;
    CLI::App* help = nullptr;
    Given given;
    CommandLine line;
};

// Binds the option to *value, which must outlive the parse. The label is set twice: option_text is
// what HelpLayout shows and CommandLineOptions lists, type_name is CLI11's own name for the value.
CLI::Option* Value(CLI::App* command, const char* names, std::string* value, const char* label,
                   const std::string& meaning) {
    return command->add_option(names, *value, Meaning(meaning))->option_text(label)->type_name(label);
}
// An option given again for more: one value each time, the words after it left for what follows.
CLI::Option* Values(CLI::App* command, const char* names, std::vector<std::string>* values, const char* label,
                    const std::string& meaning) {
    // TakeAll overrides the TakeLast that Build sets as default, under which `-k a -k b` would
    // keep only b. allow_extra_args(false) stops the list after one word, so in `test -k a folder`
    // the folder stays an argument.
    return command->add_option(names, *values, Meaning(meaning))
        ->option_text(label)
        ->type_name(label)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}
CLI::Option* Flag(CLI::App* command, const char* names, bool* value, const std::string& meaning) {
    return command->add_flag(names, *value, Meaning(meaning));
}


// A command's help ends with what it does at length and its exit statuses.
CLI::App* AddCommand(Parser* p, const char* name, const char* usage, const char* summary, const std::string& more) {
    p->layout->usages[name] = usage;
    CLI::App* command = p->app.add_subcommand(name, Meaning(summary));
    command->group("Commands");
    command->footer(Wrapped(more, HELP_WIDTH));
    return command;
}

void AddCheck(Parser* p) {
    CheckArguments& c = p->line.check;
    CLI::App* check = p->check = AddCommand(
        p, "check", "panelhost check [MODULE] INI [OPTIONS]",
        "read a sound configuration as the sound module does; list every problem",
        "Reads the INI with the sound module's own loader and lists every key with the value taken, every sound with "
        "its WAV file, and one line a finding with what to do; the module then preloads every sound. Without an audio "
        "device (or with --no-device) the device part is not tried, and it says so. Exit 0 without errors, 1 with one.");
    // Arguments fill in the order they are added. With one word, `check a.ini` puts it in MODULE
    // and leaves INI empty; Finish then swaps the two. Neither is marked required; Finish refuses
    // when both are empty.
    check->add_option("MODULE", c.module,
                      Meaning("the sound module that preloads the sounds (default: kx4_sound.gau beside panelhost)"));
    check->add_option("INI", c.ini, Meaning("the sound configuration to read"));
    Flag(check, "--no-device", &p->given.checkNoDevice, "leave the sound device untried, as on a machine without one");
    Flag(check, "--verbose", &c.verbose, "leave Wine's own messages on the terminal (under Wine they are kept off)");
}

void AddDevices(Parser* p) {
    p->devices = AddCommand(p, "devices", "panelhost devices",
                            "list the output devices with the GUIDs sound.cfg names them by",
                            "Lists the machine's DirectSound output devices, each with the GUID that PrimaryDevice= "
                            "and VoiceDevice= in %APPDATA%\\kvz_sound\\sound.cfg name it by.");
}

void AddReport(Parser* p) {
    p->report = AddCommand(p, "report", "panelhost report DIR", "write a run's report.html again from its run.json",
                           "Writes DIR\\report.html again from the run.json a run left in DIR (panelhost run --out DIR).");
    // CLI11 enforces required() while parsing, so a missing DIR becomes a ParseError and ends in
    // ReadCommandLine with exit 2, before Finish runs.
    p->report->add_option("DIR", p->line.reportFolder, Meaning("the folder of a run"))->required();
}

void AddRun(Parser* p) {
    // Text options bind straight to the run's record; those with a number bind to given first, and
    // CheckRun turns them into the record. An option added here with a number needs its line there
    // too, or its value is dropped.
    RunArguments& a = p->line.run;
    Given& g = p->given;
    CLI::App* run = p->run = AddCommand(
        p, "run", "panelhost run [MODULE] [OPTIONS]",
        "fly a scenario against a module: render its sound, check its expectations",
        "Flies the scenario against the module, frame by frame, and checks its expectations; " + std::string(DOCS) +
        " says how to write one. Without a scenario it flies the module alone for --frames frames. The sound is "
        "rendered on the run's clock and heard where a sound device exists. A module of the other width flies in "
        "that width's panelhost; a host version (the scenario's or --host) in a copy of this program stamped with it. Under "
        "Wine, Wine's own messages stay off the terminal unless --verbose. Exit 0 when every expectation is met; 1 "
        "when one is not, the module fails, or (with --strict) the run warned; 2 for a scenario that does not read, "
        "files that cannot be written, a module that is not there or cannot run here, or a run that did not finish (its "
        "time limit, a crash, Ctrl-C).");
    run->add_option("MODULE", a.module,
                    Meaning("the gauge module to fly: a path, or a name looked for beside the scenario, beside "
                            "panelhost and in the current folder (default: the scenario's `module`)"));
    // Two names of one option, so with both given the later one counts.
    Value(run, "--scenario,--script", &a.scenario, "FILE",
          "the scenario to fly (--script is its older name; default: none, the module alone)");
    Value(run, "--out", &a.run.outFolder, "DIR",
          "the folder the run leaves its files in: trace, boxes, SimConnect calls, sound.wav, sound.png, run.json "
          "and report.html (default: none written)");
    Flag(run, "--no-device", &a.run.noDevice, "render the sound only, heard on no device");
    Flag(run, "--reload", &a.run.reload, "fly the scenario again whenever its INI or one of its WAV files changes");
    Value(run, "--replays", &g.replays, "N",
          Text("with --reload, stop after N flights (0 to %.0f; default 0: until interrupted)", MAX_REPLAYS));
    // Kept for the excludes() below. CheckRun also counts this option, because an empty `--params
    // ""` is a request of its own and the text alone could not tell it from none.
    CLI::Option* params = Value(run, "--params", &a.paramsText, "TEXT",
                                "the gauge's parameter text, in place of the scenario's `ini` or `params` "
                                "(default: the scenario's)");
    Flag(run, "--no-params", &a.noParams, "the gauge gets no parameter text at all (not with --params)")->excludes(params);
    Value(run, "--frames", &g.frames, "N",
          Text("frames to fly without a scenario (0 up to %.0f s of frames; default 200)", MAX_SCENARIO_SECONDS));
    // The default shown is read from a fresh RunOptions, so the help follows the record when it
    // changes.
    Value(run, "--warmup-ms", &g.warmupMs, "MS",
          Text("the module's timer runs this long before the first frame (0 to %.0f; default %.0f)", MAX_WARMUP_MS,
               RunOptions().warmupMs));
    Value(run, "--frame-ms", &g.frameMs, "MS",
          Text("the frame's length, in place of the scenario's `rate` (1 to 1000; default: the scenario's, else %g)",
               Scenario().frameMs));
    Flag(run, "--host-clock", &a.hostClock, "fire the module's timer from the frames (`clock host`), not in real time");
    Value(run, "--host", &a.host, "A.B.C.D",
          "the simulator version the module sees, four numbers of 0 to 65535 (default: the scenario's `host`, else "
          "this program's own, " + OwnVersion() + ")");
    Values(run, "--watch", &a.run.watch, "NAME",
          "a variable for `print` and the trace's columns, beside the scenario's; again for more (default: the "
          "scenario's alone, else every variable)");
    Flag(run, "--quiet", &a.run.quiet, "no report, progress or warnings on the terminal");
    Flag(run, "--strict", &a.run.strict,
         "a warning (a step that reached nobody, a file that is not there) fails the run, exit 1");
    Value(run, "--render-rate", &g.renderRate, "HZ",
          Text("the rate the sound is rendered at (%.0f to %.0f Hz; default %.0f, as a usual device mixes)",
               RENDER_MIN_RATE_HZ, RENDER_MAX_RATE_HZ, RENDER_DEFAULT_RATE_HZ));
    Flag(run, "--no-simconnect", &a.noSimConnect, "no SimConnect for the module, as the scenario's `simconnect off`");
    Flag(run, "--verbose", &a.verbose, "leave Wine's own messages on the terminal (under Wine they are kept off)");
    // Named so that --write-baseline can exclude it: comparing with a baseline and writing one are
    // refused together while parsing.
    CLI::Option* baseline = Value(run, "--baseline", &a.run.baselineFile, "FILE",
                                  "compare the render with this sound baseline: an unmet `baseline` expectation "
                                  "where it differs (default: none)");
    Value(run, "--baseline-tolerance", &g.runTolerance, "DB",
          Text("how far a window's level may differ from the baseline (0 to %.0f dB; default %g)", MAX_TOLERANCE_DB,
               RunOptions().baselineToleranceDb));
    Value(run, "--band-tolerance", &g.runBandTolerance, "DB",
          Text("how far an octave band's share of its window may differ from the baseline (0 to %.0f dB; default %g)",
               MAX_TOLERANCE_DB, RunOptions().bandToleranceDb));
    Value(run, "--timeout", &g.runTimeout, "SECONDS",
          Text("end the run, exit 2, if it has not finished by then (1 to %.0f, or 0: none; default %.0f s and %.0f "
               "times the scenario's length, none with --reload)",
               MAX_TIME_LIMIT_SECONDS, TIME_ALLOWANCE_SECONDS, TIME_LENGTHS));
    Value(run, "--write-baseline", &a.run.writeBaselineFile, "FILE",
          "write the render's baseline there instead of comparing one, not with --baseline (default: none)")
        ->excludes(baseline);
    Value(run, "--record", &a.run.recordFile, "FILE",
          "the sound module records the flight in FILE, a scenario, as `RecordFlight=FILE` in its INI's [Config] "
          "would have it; the INI is left as it is (default: none)");
}

void AddTest(Parser* p) {
    // The tolerances and the time limit have the names they have under run, but bind to the
    // suite's strings, so `test --timeout` never reaches the run's record.
    SuiteOptions& o = p->line.suite;
    Given& g = p->given;
    CLI::App* test = p->test = AddCommand(
        p, "test", "panelhost test [FOLDER|SCENARIO]... [OPTIONS]",
        "fly every scenario under folders as a suite: a line each, JUnit, index.html",
        "Flies every *.scn under the folders (their subfolders too; hidden folders and the suite's own out folder "
        "are left alone), each as `panelhost run` in a process of its own in the panelhost of its module's width, "
        "several at once, on the host's clock without a sound device. A line a scenario in the suite's order, a "
        "summary, the coverage of the sounds, index.html and JUnit XML. A scenario whose file name begins with _ is "
        "left out unless -k picks it or its file is given. A NAME.baseline beside a scenario is compared with its "
        "render. Exit 0 when every scenario is met, 1 when one is not, 2 when one does not read, run or finish, or the "
        "suite is interrupted (Ctrl-C): its JUnit and index.html then say which were not run.");
    // A vector argument takes every free word, so a stray word after test is read as a folder and
    // NoneLeftOver does not see it.
    test->add_option("FOLDER|SCENARIO", o.folders,
                     Meaning("folders to search for *.scn, or scenario files (default: the current folder)"))
        ->option_text("...");
    Value(test, "-j,--jobs", &g.jobs, "N",
          Text("scenarios flown at once (1 to %.0f; default: the machine's cores)", SUITE_MAX_JOBS));
    Values(test, "-k", &o.picks, "TEXT",
           "fly only the scenarios whose name (their path under the folder) holds TEXT, in any case; again for "
           "more, a scenario any of them picks (default: every scenario but those whose name begins with _)");
    // Stays text until ShardTaken splits it, as neither half is an option by itself.
    Value(test, "--shard", &g.shard, "I/N",
          Text("fly the I-th of N parts of the suite, counted from 1 (N up to %.0f; default 1/1, the whole suite): "
               "a job of a CI's matrix each; a scenario's part follows from a hash of its path under its folder, so "
               "each is in exactly one part and one added moves no other",
               SUITE_MAX_SHARDS));
    Flag(test, "--strict", &o.strict, "a warning fails its scenario, as in `run --strict`");
    Value(test, "--junit", &o.junitFile, "FILE", "write JUnit XML there, a testsuite a folder (default: none)");
    Value(test, "--out", &o.outFolder, "DIR",
          "keep each run's folder and index.html there (default: panelhost-test beside the first folder, or in the "
          "current folder when that is the one searched)");
    Flag(test, "--update-baselines", &o.updateBaselines,
         "write each scenario's NAME.baseline beside it from this run, instead of comparing");
    Value(test, "--baseline-tolerance", &g.suiteTolerance, "DB",
          Text("how far a window's level may differ from the baseline (0 to %.0f dB; default %g)", MAX_TOLERANCE_DB,
               SuiteOptions().baselineToleranceDb));
    Value(test, "--band-tolerance", &g.suiteBandTolerance, "DB",
          Text("how far an octave band's share of its window may differ from the baseline (0 to %.0f dB; default %g)",
               MAX_TOLERANCE_DB, SuiteOptions().bandToleranceDb));
    Flag(test, "--require-coverage", &o.requireCoverage,
         "fail the suite (exit 1) when a sound of an INI the scenarios used was never played");
    Value(test, "--host", &o.host, "A.B.C.D",
          "fly every run as this simulator version (default: each scenario's own `host`, else " + OwnVersion() + ")");
    Value(test, "--timeout", &g.suiteTimeout, "SECONDS",
          Text("end a run that has not finished by then, an ERROR (1 to %.0f, or 0: none; default %.0f s and %.0f "
               "times its scenario's length)",
               MAX_TIME_LIMIT_SECONDS, TIME_ALLOWANCE_SECONDS, TIME_LENGTHS));
}

constexpr long MAX_PORT = 65535;

void AddStudio(Parser* p) {
    StudioArguments& s = p->line.studio;
    Given& g = p->given;
    CLI::App* studio = p->studio = AddCommand(
        p, "studio", "panelhost studio [FOLDER|INI] [OPTIONS]",
        "shape an aircraft's sounds live in the browser; keep a take as a scenario",
        "Flies the INI with the kx4_sound.gau beside panelhost in real time, frame by frame as a run flies it, and "
        "serves a page on 127.0.0.1 (its address printed, with a random token every request must carry) that plays "
        "the render as it is made and sends each control back, applied as a step at the next frame. A take saved "
        "from the page is a scenario that panelhost run flies to the same samples, byte for byte, beside the take's "
        "render (session.wav) in studio\\ beside the INI; studio.md (in docs/, and beside INSTALL.md in dist) says "
        "more. Under Wine, Wine's own messages stay off the terminal unless --verbose. Ctrl-C ends it, the "
        "session's files written: exit 0; 2 when it cannot start.");
    studio->add_option("FOLDER|INI", s.options.target,
                       Meaning("the sound configuration, or a folder holding one .ini (default: the current folder)"));
    Value(studio, "--port", &g.studioPort, "N",
          Text("the port on 127.0.0.1 the page is served on (0 to %.0f; default 0: a free one the system picks)",
               MAX_PORT));
    Flag(studio, "--no-device", &s.options.noDevice, "play the render on no sound device: the page alone plays it");
    Value(studio, "--host", &s.options.host, "A.B.C.D",
          "the simulator version the module sees, four numbers of 0 to 65535, written into the takes' scenarios "
          "(default: this program's own, " + OwnVersion() + ")");
    // The rate stays text all the way: CheckStudio checks the number but hands on the words as
    // typed, and the default shown is text as well.
    Value(studio, "--rate", &g.studioRate, "FPS",
          "frames a second, as a scenario's `rate` (1 to 1000; default " + StudioOptions().rateText + ")");
    Flag(studio, "--verbose", &s.verbose, "leave Wine's own messages on the terminal (under Wine they are kept off)");
}

void AddHelp(Parser* p) {
    p->help = AddCommand(p, "help", "panelhost help [COMMAND]", "say what a command does and list its options",
                         "panelhost help COMMAND is panelhost COMMAND --help.");
    // Bound to a plain string, so any word is taken here; PrintHelp decides whether it is a
    // command.
    p->help->add_option("COMMAND", p->given.helpCommand, Meaning("the command (default: list the commands)"));
}

void Build(Parser* p) {
    // The settings come before the Add calls, because CLI11 copies the formatter, the option
    // defaults, the help flag and the rules on unknown words from the parent when a subcommand is
    // created. A setting moved below them would reach the program alone.
    CLI::App& app = p->app;
    p->layout->column_width(HELP_COLUMN);
    // Keyed by the name given to app in Parser; the two must match or make_usage falls back.
    p->layout->usages["panelhost"] = "panelhost COMMAND [OPTIONS], panelhost --help, panelhost --version";
    app.formatter(p->layout);
    // With TakeLast, `--jobs 2 --jobs 4` gives 4; CLI11 would refuse the repetition by default.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);  // as a later setting overrides
    // Unknown words are said here, with the closest known option; the
    // commands inherit these, and an option they do not know (--version)
    // falls through to the program's own.
    app.allow_extras();
    app.fallthrough();
    app.allow_windows_style_options(false);  // a path given as /work/a.ini (under Wine) is a word, not an option
    // None is allowed so that --version and a bare call reach Finish. At most one makes `panelhost
    // help run` work: after help, `run` is no longer taken for a command and becomes its COMMAND.
    app.require_subcommand(0, 1);
    app.set_help_flag("-h,--help", "print this help and exit");
    Flag(&app, "--version", &p->given.version, "print panelhost's version, width and the commit it is built from");
    app.footer(Wrapped("panelhost help COMMAND (or panelhost COMMAND --help) says what a command does and lists its "
                       "options. How to write a scenario: " + std::string(DOCS) + "; the sound configuration: sound-ini.md.",
                       HELP_WIDTH));
    AddCheck(p);
    AddDevices(p);
    AddReport(p);
    AddRun(p);
    AddTest(p);
    AddStudio(p);
    AddHelp(p);
}

// [SECTION] After parsing ------------------------------------------------------------

std::string CommandName(const Parser& p) {
    // Without an argument get_subcommands gives the commands that were parsed, at most one here.
    // They are recorded before their own words are read, so the name is known even after a
    // ParseError.
    std::vector<CLI::App*> chosen = p.app.get_subcommands();
    return chosen.empty() ? "" : chosen.front()->get_name();
}

// "panelhost test: TEXT" (or "panelhost: TEXT"), then where the options are listed.
bool Refuse(const Parser& p, const std::string& text) {
    // Writes to stderr and returns false, so a check can end with `return Refuse(...)`; the exit
    // code is left to the caller.
    std::string command = CommandName(p);
    std::string program = command.empty() ? "panelhost" : "panelhost " + command;
    fprintf(stderr, "%s: %s\n(%s --help lists %s)\n", program.c_str(), text.c_str(), program.c_str(),
            command.empty() ? "the commands" : "its options");
    return false;
}

std::vector<std::string> NamesOf(const CLI::Option& option) {
    // A short name gives `-k`, a long one `--jobs`; a positional argument has neither and yields
    // an empty list.
    std::vector<std::string> names;
    for (const std::string& name : option.get_snames()) names.push_back("-" + name);
    for (const std::string& name : option.get_lnames()) names.push_back("--" + name);
    return names;
}

std::vector<std::string> NamesOf(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        std::vector<std::string> its = NamesOf(*option);
        names.insert(names.end(), its.begin(), its.end());
    }
    return names;
}

// The known name a mistyped one meant, its dashes aside ("--scenaro": --scenario).
std::string Closest(const std::string& word, const std::vector<std::string>& known) {
    // The value after = is dropped: `--jbos=4` is compared as `--jbos`.
    std::string bare = word.substr(0, word.find('='));
    // find_first_not_of gives npos for a word of dashes only; min turns that into the length, and
    // letters becomes empty instead of substr throwing.
    std::string letters = bare.substr(std::min(bare.find_first_not_of('-'), bare.size()));
    // The limit counts the letters without dashes: `--scenaro` has 7, so 7 / 4 + 1 = 2 edits,
    // where the dashes would have allowed 3. The distance is still taken over the whole words, as
    // the known names carry their dashes. One letter gets no suggestion, because every one-letter
    // option would be a single edit away.
    std::string closest = letters.size() < 2 ? "" : ClosestName(bare, known, MisspellingEdits(letters));
    return closest.empty() ? "" : " (the closest: " + closest + ")";
}

bool NotACommand(const Parser& p, const std::string& word) {
    std::vector<std::string> commands;
    // An empty filter makes get_subcommands list all commands, parsed or not, in place of the
    // chosen one.
    for (const CLI::App* sub : p.app.get_subcommands({})) commands.push_back(sub->get_name());
    return Refuse(p, word + ": not a command" + Closest(word, commands));
}

// Words CLI11 took for no option or argument of the command.
bool NoneLeftOver(const Parser& p) {
    std::vector<CLI::App*> chosen = p.app.get_subcommands();
    const CLI::App& command = chosen.empty() ? p.app : *chosen.front();
    // remaining(true) gathers the words left over in the command as well; plain remaining() would
    // see the program's alone. Apart from a bare `--`, the first word found here ends the loop, so
    // only one is told.
    for (const std::string& word : p.app.remaining(true)) {
        if (word == "--") continue;
        if (word.size() > 1 && word[0] == '-') {
            std::vector<std::string> known = NamesOf(command);
            // fallthrough hands --version on from a command, so it is a fair suggestion there
            // though the command does not list it.
            if (&command != &p.app) known.push_back("--version");
            return Refuse(p, word + ": not an option here" + Closest(word, known));
        }
        if (chosen.empty()) return NotACommand(p, word);
        return Refuse(p, word + ": one word more than " + command.get_name() + " takes");
    }
    return true;
}

// An option's number where it was given, taken into *value; else refused
// as "OPTION TEXT: what it takes".
template <typename T>
bool TakeWhole(const Parser& p, const char* option, const std::string& text, long low, long high,
               const std::string& takes, T* value) {
    long number = 0;
    // Empty means not given: *value keeps the record's default and nothing is refused.
    if (text.empty()) return true;
    if (!WholeNumber(text, low, high, &number)) return Refuse(p, std::string(option) + " " + text + ": " + takes);
    *value = static_cast<T>(number);
    return true;
}
bool TakeNumber(const Parser& p, const char* option, const std::string& text, double low, double high,
                const std::string& takes, double* value) {
    // Number writes *value only when it returns true, so a refused text leaves the record alone.
    if (text.empty() || Number(text, low, high, value)) return true;
    return Refuse(p, std::string(option) + " " + text + ": " + takes);
}

// A time limit: 0 (none) or 1 to MAX_TIME_LIMIT_SECONDS.
bool TakeTimeLimit(const Parser& p, const std::string& text, double* seconds) {
    double value = 0;
    if (text.empty()) return true;
    // 0 passes as none and 1 passes; 0.5 lies in the range given to Number and is caught by the
    // second test.
    if (!Number(text, 0, MAX_TIME_LIMIT_SECONDS, &value) || (value > 0 && value < 1)) {
        return Refuse(p, "--timeout " + text + Text(": seconds from 1 to %.0f, or 0 for none", MAX_TIME_LIMIT_SECONDS));
    }
    *seconds = value;
    return true;
}

bool CheckRun(const Parser& p, RunArguments* a) {
    const Given& g = p.given;
    if (!TakeTimeLimit(p, g.runTimeout, &a->timeoutSeconds)) return false;
    // The frames as a scenario's `rate` (1 to 1000 frames a second) and its longest run give them.
    if (!TakeWhole(p, "--render-rate", g.renderRate, RENDER_MIN_RATE_HZ, RENDER_MAX_RATE_HZ,
                   Text("a whole number of Hz from %.0f to %.0f", RENDER_MIN_RATE_HZ, RENDER_MAX_RATE_HZ),
                   &a->run.renderRateHz) ||
        !TakeNumber(p, "--frame-ms", g.frameMs, 1, 1000, "from 1 to 1000 ms", &a->frameMs)) {
        return false;
    }
    // --frame-ms has to be taken first, since the most frames depend on it: at 20 ms a frame each
    // scenario second holds 1000 / 20 = 50 frames, at 1 ms it holds 1000. A length of 0 falls back
    // to the scenario's default.
    double frameMs = a->frameMs > 0 ? a->frameMs : Scenario().frameMs;
    long mostFrames = static_cast<long>(MAX_SCENARIO_SECONDS * 1000.0 / frameMs);
    if (!TakeWhole(p, "--frames", g.frames, 0, mostFrames,
                   Text("a whole number from 0 to %.0f s of frames", MAX_SCENARIO_SECONDS), &a->frames) ||
        !TakeWhole(p, "--warmup-ms", g.warmupMs, 0, MAX_WARMUP_MS,
                   Text("a whole number of ms from 0 to %.0f", MAX_WARMUP_MS), &a->run.warmupMs) ||
        !TakeWhole(p, "--replays", g.replays, 0, MAX_REPLAYS, Text("a whole number from 0 to %.0f", MAX_REPLAYS),
                   &a->run.maxReplays) ||
        !TakeNumber(p, "--baseline-tolerance", g.runTolerance, 0, MAX_TOLERANCE_DB,
                    Text("from 0 to %.0f dB", MAX_TOLERANCE_DB), &a->run.baselineToleranceDb) ||
        !TakeNumber(p, "--band-tolerance", g.runBandTolerance, 0, MAX_TOLERANCE_DB,
                    Text("from 0 to %.0f dB", MAX_TOLERANCE_DB), &a->run.bandToleranceDb)) {
        return false;
    }
    // Whether the option was there, not whether it has text: `--params ""` gives true with an
    // empty paramsText.
    a->params = p.run->count("--params") > 0;
    a->run.module = a->module;
    return true;
}

// "I/N", 1 <= I <= N <= SUITE_MAX_SHARDS.
bool ShardTaken(const std::string& text, SuiteOptions* o) {
    // The first slash splits the text, so `1/2/3` leaves "2/3" for N, which is no whole number.
    size_t slash = text.find('/');
    long shard = 0, shards = 0;
    // N is read first because it is the upper bound for I: `2/4` passes, `5/4` and `0/4` do not.
    // *o is written only once both are good.
    if (slash == std::string::npos || !WholeNumber(text.substr(slash + 1), 1, SUITE_MAX_SHARDS, &shards) ||
        !WholeNumber(text.substr(0, slash), 1, shards, &shard)) {
        return false;
    }
    o->shard = static_cast<int>(shard);
    o->shards = static_cast<int>(shards);
    return true;
}

bool CheckTest(const Parser& p, SuiteOptions* o) {
    const Given& g = p.given;
    if (!TakeTimeLimit(p, g.suiteTimeout, &o->timeoutSeconds)) return false;
    if (!TakeWhole(p, "-j", g.jobs, 1, SUITE_MAX_JOBS,
                   Text("not a number of scenarios at once (-j takes 1 to %.0f)", SUITE_MAX_JOBS), &o->jobs) ||
        !TakeNumber(p, "--baseline-tolerance", g.suiteTolerance, 0, MAX_TOLERANCE_DB,
                    Text("from 0 to %.0f dB", MAX_TOLERANCE_DB), &o->baselineToleranceDb) ||
        !TakeNumber(p, "--band-tolerance", g.suiteBandTolerance, 0, MAX_TOLERANCE_DB,
                    Text("from 0 to %.0f dB", MAX_TOLERANCE_DB), &o->bandToleranceDb)) {
        return false;
    }
    if (!g.shard.empty() && !ShardTaken(g.shard, o)) {
        return Refuse(p, "--shard " + g.shard + Text(": I/N, the I-th of N parts (1 <= I <= N <= %.0f)", SUITE_MAX_SHARDS));
    }
    // A sound one shard never plays may be played in another: only the whole suite can tell.
    if (o->shards > 1 && o->requireCoverage) {
        return Refuse(p, "--require-coverage needs the whole suite: a shard cannot know the sounds the other shards play");
    }
    return true;
}

bool CheckStudio(const Parser& p, StudioArguments* s) {
    const Given& g = p.given;
    // Filled by TakeNumber for the sake of its range check and not used after; the text is what
    // goes on.
    double fps = 0;
    if (!TakeWhole(p, "--port", g.studioPort, 0, MAX_PORT, Text("a port from 0 to %.0f (0: a free one)", MAX_PORT),
                   &s->options.port) ||
        !TakeNumber(p, "--rate", g.studioRate, 1, 1000, "frames a second, from 1 to 1000", &fps)) {
        return false;
    }
    // Written into the takes' scenarios as given: the studio's frames are the scenario's own.
    if (!g.studioRate.empty()) s->options.rateText = g.studioRate;
    return true;
}

void PrintVersion() {
    std::string commit = BUILD_COMMIT[0] != '\0' ? std::string("commit ") + BUILD_COMMIT
                                                 : "no commit: built outside a git checkout";
    printf("panelhost %s, %s, %s\n", OwnVersion().c_str(), WidthWords(OwnWidth()), commit.c_str());
}

// `help [COMMAND]`: 0, or 2 for a command unknown.
int PrintHelp(const Parser& p) {
    if (p.given.helpCommand.empty()) {
        // make_help is called on the layout itself because app.help() passes to the chosen
        // command, which here is help, and would print help's own page.
        fputs(p.layout->make_help(&p.app, "panelhost", CLI::AppFormatMode::Normal).c_str(), stdout);
        return 0;
    }
    for (const CLI::App* sub : p.app.get_subcommands({})) {
        if (sub->get_name() == p.given.helpCommand) {
            fputs(sub->help("panelhost").c_str(), stdout);
            return 0;
        }
    }
    NotACommand(p, p.given.helpCommand);
    return 2;
}

// No command and help both come out as Done. Finish handles help before it asks, so there Done
// means no command was given; a command added in Build without a line here would end the same way,
// with help on stderr and exit 2.
Command ChosenCommand(const Parser& p) {
    const std::vector<CLI::App*> chosen = p.app.get_subcommands();
    if (chosen.empty()) return Command::Done;
    if (chosen.front() == p.check) return Command::Check;
    if (chosen.front() == p.devices) return Command::Devices;
    if (chosen.front() == p.report) return Command::Report;
    if (chosen.front() == p.run) return Command::Run;
    if (chosen.front() == p.test) return Command::Test;
    if (chosen.front() == p.studio) return Command::Studio;
    return Command::Done;
}

// What the command line asks, once CLI11 has parsed it.
CommandLine Finish(Parser* p) {
    CommandLine& line = p->line;
    // Starts as a refusal, nothing to run and exit 2, so each early return below needs to change
    // only what differs.
    line.command = Command::Done;
    line.exitCode = 2;
    // Comes before --version and help, so `panelhost --version foo` is refused for foo.
    if (!NoneLeftOver(*p)) return line;
    if (p->given.version) {
        PrintVersion();
        line.exitCode = 0;
        return line;
    }
    if (p->app.got_subcommand(p->help)) {
        line.exitCode = PrintHelp(*p);
        return line;
    }
    Command command = ChosenCommand(*p);
    if (command == Command::Done) {
        // This help goes to stderr with exit 2, since nothing was asked; help that was asked for
        // goes to stdout with 0.
        fputs(p->app.help().c_str(), stderr);
        return line;
    }
    // A single word was bound to MODULE; the swap makes it the INI and leaves the module empty.
    // `check m.gau a.ini` fills both and is not touched.
    if (command == Command::Check && line.check.ini.empty()) line.check.ini.swap(line.check.module);
    if (command == Command::Check && line.check.ini.empty()) {
        Refuse(*p, "no INI named (panelhost check [MODULE] INI)");
        return line;
    }
    line.check.options.tryDevice = !p->given.checkNoDevice;
    if (command == Command::Run && !CheckRun(*p, &line.run)) return line;
    if (command == Command::Test && !CheckTest(*p, &line.suite)) return line;
    if (command == Command::Studio && !CheckStudio(*p, &line.studio)) return line;
    // The command is set only after its numbers have passed, so a refused line never comes back as
    // something to run.
    line.command = command;
    line.exitCode = 0;
    return line;
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
    Parser p;
    Build(&p);
    try {
        // CallForHelp derives from ParseError, so its handler must stand first; otherwise --help
        // would be told as an error with exit 2.
        p.app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        fputs(p.app.help().c_str(), stdout);  // the command's, when one was given
        p.line.exitCode = 0;
        return p.line;
    } catch (const CLI::ParseError& e) {
        // The text is CLI11's own message, for example for a missing value or two options that
        // exclude each other. Unknown words do not come here, as extras are allowed and
        // NoneLeftOver names them.
        Refuse(p, e.what());
        p.line.exitCode = 2;
        return p.line;
    }
    return Finish(&p);
}

std::vector<CommandOptions> CommandLineOptions() {
    // Built but never parsed: the options are read from the same definitions ReadCommandLine uses,
    // so the list cannot drift from them.
    Parser p;
    Build(&p);
    std::vector<CommandOptions> all;
    std::vector<const CLI::App*> commands = {&p.app};
    for (const CLI::App* sub : p.app.get_subcommands({})) commands.push_back(sub);
    for (const CLI::App* command : commands) {
        CommandOptions listed;
        listed.command = command == &p.app ? "" : command->get_name();
        for (const CLI::Option* option : command->get_options()) {
            // Positional arguments are left out: NamesOf would give no names for them.
            if (!option->get_positional()) listed.options.push_back({NamesOf(*option), option->get_option_text()});
        }
        all.push_back(listed);
    }
    return all;
}

}  // namespace panelhost
