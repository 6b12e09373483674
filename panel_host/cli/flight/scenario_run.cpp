// Running a scenario: the module loaded once, then one flight of it, or with
// reload a flight again whenever a watched file changes; each flight's files
// and report left as it ends. Holds no state beyond the run's.
#include "scenario_run.h"

#include <windows.h>

#include <stdio.h>  // printf

#include "../../directsound/fake_dsound.h"  // UseFakeDirectSound
#include "../../gauge_host/panel_host.h"
#include "../../simconnect/simconnect_server.h"  // HideSimConnect, ServeStandIn
#include "file_stamps.h"
#include "flight.h"
#include "../module_file.h"  // ResolveModulePath, ModuleRefusal, PathRefusal
#include "run_files.h"
#include "../scenario/scenario_files.h"  // WatchedFiles
#include "../sound/sound_baseline.h"
#include "../text_encoding.h"  // AnsiPath, FromAnsi, TerminalText

namespace panelhost {

namespace {

enum { WATCH_POLL_MS = 200 };  // between looks at the watched files while waiting for a change

void WaitForChange(const std::vector<FileStamp>& watched, bool quiet) {
    if (!quiet) printf("\nwatching %zu file%s for changes (Ctrl-C ends)\n", watched.size(), watched.size() == 1 ? "" : "s");
    fflush(stdout);
    while (Changed(watched).empty()) RunMessageLoopUntil(WallClockMs() + WATCH_POLL_MS);
}

// The module loaded, its gauge chosen and its DirectSound the host's; false
// and in `error` why not.
bool Prepare(GaugeModule* module, const Scenario& scenario, const std::string& modulePath, std::string* error) {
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
    for (const ExpectationResult& result : CompareWithBaseline(options.baselineFile, replay->levels, replay->sounds, options.baselineToleranceDb)) {
        replay->expectations.push_back(result);
        if (!result.met && !options.quiet) fprintf(stderr, "unmet: %s\n", TerminalText(FailureText(result)).c_str());
    }
}

}  // namespace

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
    EnsureMainWindow();
    GaugeModule module;
    if (!Prepare(&module, scenario, modulePath, &result.error)) {
        result.exitCode = module.Loaded() ? 1 : 2;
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
        if (!flight.replay.interrupted) {
            KeepBaseline(scenario, options, &flight.replay);
            WriteRunFiles(options, scenario, &flight.replay, flight.trace, &flight.streams);
            if (!options.quiet) ReportRun(scenario, flight.replay, flight.trace, options);
            // Said even when quiet: the run's files are what it is for.
            for (const std::string& why : flight.replay.unwritten) {
                fprintf(stderr, "panelhost: %s\n", TerminalText(why).c_str());
            }
        } else if (!options.quiet) {
            printf("\n%s changed: the module is stopped and started again, as on a panel reload\n",
                   flight.changedFile.c_str());
        }
        result.heard = result.heard || flight.heard;
        // A reload without end keeps the sound of its last flight only.
        if (options.reload && options.maxReplays == 0 && !result.replays.empty()) result.replays.back().sound.clear();
        result.replays.push_back(flight.replay);
        result.exitCode = !flight.replay.unwritten.empty() ? 2 : Passed(flight.replay, options.strict) ? 0 : 1;
        if (!options.reload || (options.maxReplays > 0 && number >= options.maxReplays)) break;
        if (!flight.replay.interrupted) WaitForChange(flight.watched, options.quiet);
    }
    module.Unload();
    return result;
}

}  // namespace panelhost
