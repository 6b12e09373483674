// Running a scenario: the module loaded once, then one flight of it, or with
// reload a flight again whenever a watched file changes; each flight's files
// and report left as it ends. Holds no state beyond the run's.
#include "scenario_run.h"

#include <windows.h>

#include <math.h>    // fabs
#include <stdio.h>   // printf
#include <string.h>  // strlen

#include "../../directsound/fake_dsound.h"  // UseFakeDirectSound
#include "../../gauge_host/panel_host.h"
#include "../../simconnect/simconnect_server.h"  // HideSimConnect, ServeStandIn
#include "file_stamps.h"
#include "flight.h"
#include "record_flight_key.h"
#include "../module_file.h"  // ResolveModulePath, ModuleRefusal, PathRefusal
#include "run_files.h"
#include "../scenario/scenario_files.h"  // WatchedFiles, MissingConfig, ScenarioIni
#include "../sound/sound_baseline.h"
#include "../text_encoding.h"  // AnsiPath, FromAnsi, TerminalText
#include "../whole_files.h"    // FullPath

namespace panelhost {

namespace {

enum { WATCH_POLL_MS = 200 };  // between looks at the watched files while waiting for a change

void WaitForChange(const std::vector<FileStamp>& watched, bool quiet) {
    if (!quiet) printf("\nwatching %zu file%s for changes (Ctrl-C ends)\n", watched.size(), watched.size() == 1 ? "" : "s");
    fflush(stdout);
    while (Changed(watched).empty()) RunMessageLoopUntil(WallClockMs() + WATCH_POLL_MS);
}

// The file the module records the flight in, as "RecordFlight" names it: its
// full path (which the module takes as it is); false, and why, when the
// module could not read it whole.
bool RecordingPath(const std::string& file, std::string* path, std::string* error) {
    // The module opens it by its path in the ANSI code page, as it takes every path.
    std::string full = FullPath(file), ansi;
    if (!AnsiPath(full, &ansi)) {
        *error = "--record " + file + ": " + PathRefusal(full);
        return false;
    }
    if (ansi.size() >= MAX_PATH || ansi.size() > RECORD_FLIGHT_MAX_CHARS) {
        *error = "--record " + file + ": RecordFlight takes a path of at most " +
                 std::to_string(RECORD_FLIGHT_MAX_CHARS) + " characters, and this one's is " +
                 std::to_string(ansi.size()) + " long";
        return false;
    }
    *path = ansi;
    return true;
}

// A recording is timed in the module's ticks, at the simulator's rate.
void SayRecordingRate(const Scenario& scenario, const RunOptions& options) {
    const double GAUGE_RATE_HZ = 18;
    if (options.quiet || fabs(scenario.frameMs - 1000.0 / GAUGE_RATE_HZ) < 1e-9) return;
    fprintf(stderr, "panelhost: --record: the module times its recording in ticks, 18 a second as the simulator "
            "updates its gauges; this flight's frames are %g ms, so its replay gives the module the same ticks "
            "on a timeline of 18 a second\n", scenario.frameMs);
}

// Empty when the module can take the scenario's parameter text (its `ini`
// path, its `params`) as the simulator hands it: in the ANSI code page; else
// the refusal, with the line that gave it.
std::string ParametersRefusal(const Scenario& scenario) {
    std::string ansi;
    if (!scenario.hasParams || AnsiPath(scenario.params, &ansi)) return "";
    std::string where = scenario.paramsLine > 0
                            ? scenario.file + ":" + std::to_string(scenario.paramsLine) + ": " + scenario.paramsSetting
                            : "--params " + scenario.params;
    if (!scenario.iniFile.empty()) return where + ": " + PathRefusal(scenario.iniFile);
    return where + ": the module takes its parameter text in " + AnsiCodePageName() +
           ", which has not all of this one's characters";
}

// With --record the module finds the key in its INI's [Config], as if it were there.
bool PrepareRecording(GaugeModule* module, const Scenario& scenario, const RunOptions& options, std::string* error) {
    if (options.recordFile.empty()) return true;
    std::string path;
    if (!RecordingPath(options.recordFile, &path, error)) return false;
    if (!AnswerRecordFlight(module->Handle(), path)) {
        *error = "--record: the module reads no configuration through the profile API, so it records nothing";
        return false;
    }
    SayRecordingRate(scenario, options);
    return true;
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The render against its baseline, or its fingerprint written as one; a
// flight that made no sound has none to keep.
void KeepBaseline(const Scenario& scenario, const RunOptions& options, Replay* replay) {
    if (replay->levels.Windows() == 0) return;
    if (!options.writeBaselineFile.empty()) {
        std::string error;
        if (!WriteBaseline(options.writeBaselineFile, replay->levels, replay->sounds, FileNameOf(scenario.file), &error)) replay->unwritten.push_back(error);
        else if (!options.quiet) printf("baseline written: %s\n", options.writeBaselineFile.c_str());
        return;
    }
    if (options.baselineFile.empty()) return;
    for (const ExpectationResult& result : CompareWithBaseline(options.baselineFile, replay->levels, replay->sounds, options.baselineToleranceDb,
                                                              options.bandToleranceDb)) {
        replay->expectations.push_back(result);
        if (!result.met && !options.quiet) fprintf(stderr, "unmet: %s\n", TerminalText(FailureText(result)).c_str());
    }
}

// The box the sound module shows when the file its parameter text names is
// not there, before it takes its default configuration (sound-ini.md).
const char CONFIG_NOT_FOUND[] = "Config File Not Found";

// A box's text on one line: its lines, the empty ones dropped, joined by spaces.
std::string OneLine(const std::string& text) {
    std::string line;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        if (!part.empty()) line += (line.empty() ? "" : " ") + part;
        start = end + 1;
    }
    return line;
}

// What the module did when it was named a configuration: empty when it took
// it; else that it took its default one instead, in its own words.
std::string ConfigFallback(const Scenario& scenario, const std::string& modulePath) {
    if (!scenario.hasParams || scenario.params.empty()) return "";
    for (const MessageBoxRecord& box : MessageBoxes()) {
        if (box.text.compare(0, strlen(CONFIG_NOT_FOUND), CONFIG_NOT_FOUND) != 0) continue;
        std::string setting = scenario.paramsLine > 0 ? scenario.file + ":" + std::to_string(scenario.paramsLine) +
                                                            ": " + scenario.paramsSetting
                                                      : "--params " + scenario.params;
        return setting + ": the module did not read " + ScenarioIni(scenario, modulePath) +
               " but its default configuration (its box: \"" + OneLine(FromAnsi(box.text)) +
               "\"), so the run is not the scenario's";
    }
    return "";
}

std::string Count(size_t count, const char* one) {
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

// The run's verdict as its expectations have it, for the line that says
// why its exit status is 2 instead.
std::string VerdictText(const Replay& replay) {
    return Count(MetCount(replay), "expectation") + " met, " + std::to_string(UnmetCount(replay)) + " unmet";
}

// Said even when quiet, last, so that a suite reading the run's output
// finds why on its last line: each file the flight could not leave, then
// why the run exits 2 with its verdict beside it. A report (not quiet) has
// listed the fallback among its problems already.
void SayWhyNotWhole(const Replay& replay, const std::string& fellBack, bool quiet) {
    for (const std::string& why : replay.unwritten) fprintf(stderr, "panelhost: %s\n", TerminalText(why).c_str());
    if (!fellBack.empty()) {
        std::string why =
            quiet ? fellBack : "the module flew its default configuration, not the one named (said among its problems)";
        fprintf(stderr, "panelhost: exit 2: %s; as flown: %s\n", why.c_str(), VerdictText(replay).c_str());
        return;
    }
    if (replay.unwritten.empty()) return;
    std::string more = replay.unwritten.size() > 1 ? " (and " + Count(replay.unwritten.size() - 1, "more") + ")" : "";
    fprintf(stderr, "panelhost: exit 2: not all of the run's files are written: %s%s; the flight's verdict: %s\n",
            TerminalText(replay.unwritten.front()).c_str(), more.c_str(), VerdictText(replay).c_str());
}

// 2 when the run is not whole (its files not all written, or the module
// flew another configuration than the one named): a CI must not take its
// verdict for the scenario's. Else the verdict's own, 0 or 1.
int ExitStatus(const Replay& replay, const std::string& fellBack, bool strict) {
    if (!replay.unwritten.empty() || !fellBack.empty()) return 2;
    return Passed(replay, strict) ? 0 : 1;
}

}  // namespace

bool PrepareModule(GaugeModule* module, const Scenario& scenario, const std::string& modulePath, std::string* error) {
    // Loaded by the path it then knows itself by: in the ANSI code page, as a
    // simulator's (ModuleRefusal refused a path that has none).
    std::string ansiPath;
    if (!AnsiPath(modulePath, &ansiPath)) ansiPath = modulePath;
    if (!module->Load(ansiPath, scenario.hostClock ? TimerMode::HostClock : TimerMode::Real)) {
        *error = FromAnsi(module->LoadError());
        return false;
    }
    if (!scenario.gauge.empty() && !module->SelectGauge(scenario.gauge)) {
        *error = modulePath + " has no gauge \"" + scenario.gauge + "\"";
        return false;
    }
    // The module's own binding runs; what it finds is panelhost's stand-in, or nothing.
    if (scenario.simConnect == SimConnectSetting::Off) simconnect::HideSimConnect(module->Handle());
    else simconnect::ServeStandIn(module->Handle());
    // What the module plays is rendered on the run's clock: the same run on any machine, device or not.
    UseFakeDirectSound(module->Handle(), DsPlayback::Render);
    return true;
}

RunResult RunScenario(const Scenario& scenario, const RunOptions& options) {
    RunResult result;
    std::string modulePath = ResolveModulePath(options.module.empty() ? scenario.module : options.module, scenario.folder);
    if (modulePath.empty()) {
        result.error = "no module: name one with a 'module' line or on the command line";
        result.exitCode = 2;
        return result;
    }
    // A module that is not there, or cannot run here, is refused before any of it runs.
    result.error =
        ModuleRefusal(options.module.empty() ? scenario.module : options.module, modulePath, scenario.folder);
    if (result.error.empty()) result.error = ParametersRefusal(scenario);
    if (!result.error.empty()) {
        result.exitCode = 2;
        return result;
    }
    // The run flies the configuration it names, or none: a module given a
    // file that is not there takes its default one, and the verdicts would be of that.
    result.error = MissingConfig(scenario, modulePath);
    if (!result.error.empty()) {
        result.exitCode = 2;
        return result;
    }
    // The folders first, so that sound.wav can be written as the flight goes; a
    // folder that cannot be made is said with the flight's other files.
    std::string saidLater;
    if (!options.outFolder.empty()) MakeOutFolder(options.outFolder, &saidLater);
    EnsureMainWindow();
    GaugeModule module;
    if (!PrepareModule(&module, scenario, modulePath, &result.error)) {
        result.exitCode = module.Loaded() ? 1 : 2;
        return result;
    }
    if (!PrepareRecording(&module, scenario, options, &result.error)) {
        result.exitCode = 2;
        return result;
    }
    if (!options.quiet) {
        GAUGEHDR* gauge = module.Gauge();
        printf("module %s: gauge \"%s\"\n", modulePath.c_str(), gauge && gauge->gaugeName ? gauge->gaugeName : "?");
    }
    for (int number = 1;; ++number) {
        Flight flight{scenario, options, modulePath, module};
        flight.replayNumber = number;
        flight.watched = Stamp(options.reload ? WatchedFiles(scenario, modulePath) : std::vector<std::string>());
        if (!options.quiet && number > 1) printf("\n== replay %d\n", number);
        Fly(&flight);
        std::string fellBack;
        if (!flight.replay.interrupted) {
            fellBack = ConfigFallback(scenario, modulePath);
            if (!fellBack.empty()) {
                // Not the named INI's sounds: no coverage or lanes are credited to it.
                flight.replay.problems.push_back(fellBack);
                flight.replay.ini.clear();
            }
            KeepBaseline(scenario, options, &flight.replay);
            std::vector<std::string> written =
                WriteRunFiles(options, scenario, &flight.replay, flight.trace, &flight.streams);
            if (!options.quiet) ReportRun(scenario, flight.replay, flight.trace, options, written);
            SayWhyNotWhole(flight.replay, fellBack, options.quiet);
        } else if (!options.quiet) {
            printf("\n%s changed: the module is stopped and started again, as on a panel reload\n",
                   flight.changedFile.c_str());
        }
        result.heard = result.heard || flight.heard;
        // A reload without end keeps the sound of its last flight only.
        if (options.reload && options.maxReplays == 0 && !result.replays.empty()) result.replays.back().sound.clear();
        result.replays.push_back(flight.replay);
        result.exitCode = ExitStatus(flight.replay, fellBack, options.strict);
        if (!options.reload || (options.maxReplays > 0 && number >= options.maxReplays)) break;
        if (!flight.replay.interrupted) WaitForChange(flight.watched, options.quiet);
    }
    module.Unload();
    return result;
}

}  // namespace panelhost
