// Running a scenario: the module loaded once, then one flight of it, or with
// reload a flight again whenever a watched file changes; each flight's files
// and report left as it ends. Holds no state beyond the run's.
#include "scenario_run.h"

#include <windows.h>

#include <math.h>   // fabs
#include <stdio.h>  // printf

#include "../../directsound/fake_dsound.h"  // UseFakeDirectSound
#include "../../gauge_host/panel_host.h"
#include "../../simconnect/simconnect_server.h"  // HideSimConnect, ServeStandIn
#include "file_stamps.h"
#include "flight.h"
#include "record_flight_key.h"
#include "../module_file.h"  // ResolveModulePath, ModuleRefusal
#include "run_files.h"
#include "../scenario/scenario_files.h"  // WatchedFiles
#include "../sound/sound_baseline.h"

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
    char full[MAX_PATH] = "";
    DWORD length = GetFullPathNameA(file.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH || length > RECORD_FLIGHT_MAX_CHARS) {
        *error = "--record " + file + ": RecordFlight takes a path of at most " +
                 std::to_string(RECORD_FLIGHT_MAX_CHARS) + " characters, and this one's is " +
                 (length == 0 ? std::string("not to be had") : std::to_string(length) + " long");
        return false;
    }
    *path = full;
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

// The module loaded, its gauge chosen and its DirectSound the host's; false
// and in `error` why not.
bool Prepare(GaugeModule* module, const Scenario& scenario, const std::string& modulePath, std::string* error) {
    if (!module->Load(modulePath, scenario.hostClock ? TimerMode::HostClock : TimerMode::Real)) {
        *error = module->LoadError();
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
    for (const ExpectationResult& result : CompareWithBaseline(options.baselineFile, replay->levels, replay->sounds, options.baselineToleranceDb)) {
        replay->expectations.push_back(result);
        if (!result.met && !options.quiet) fprintf(stderr, "unmet: %s\n", FailureText(result).c_str());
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
        if (!flight.replay.interrupted) {
            KeepBaseline(scenario, options, &flight.replay);
            WriteRunFiles(options, scenario, &flight.replay, flight.trace, &flight.streams);
            if (!options.quiet) ReportRun(scenario, flight.replay, flight.trace, options);
            // Said even when quiet: the run's files are what it is for.
            for (const std::string& why : flight.replay.unwritten) fprintf(stderr, "panelhost: %s\n", why.c_str());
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
