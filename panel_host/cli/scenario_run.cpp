// Flying a scenario: the module loaded and installed as the panel system
// does, then frame by frame the steps due, the module's update, the frame's
// span of sound rendered and a row of the trace; the expectations checked
// where they stand (sound ones after the run, from the render); with reload,
// replays whenever a watched file changes. Owns one run's record while it lasts.
#include "scenario_run.h"

#include <windows.h>

#include <math.h>   // fabs
#include <stdio.h>  // printf, fprintf

#include "module_config.h"  // ConfigFiles, ConfigPathFromParameters
#include "../directsound/fake_dsound.h"
#include "../render/render_monitor.h"
#include "../render/sound_render.h"
#include "../gauge_host/panel_host.h"
#include "run_record.h"
#include "run_sound.h"
#include "../simconnect/simconnect_server.h"

namespace panelhost {

namespace {

enum {
    HOST_TIMER_MS = 55,        // the module's timer interval: a warm-up fires it warmupMs / 55 times
    WARMUP_LIMIT_MS = 10000,   // a busy machine's real timer gets this long to fire as often
    WATCH_POLL_MS = 200,       // between looks at the watched files while waiting for a change
    PROGRESS_FROM_MS = 3000,   // shorter runs show no progress
};

// The module's real timer fires here, as in the simulator's message loop.
void RunMessageLoopUntil(double endMs) {
    for (;;) {
        PumpMessages();
        double left = endMs - WallClockMs();
        if (left <= 0) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left) + 1, QS_ALLINPUT);
    }
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// What a reload watches: each file's time of last writing and size.
struct FileStamp {
    std::string path;
    FILETIME written = {};
    DWORD size = 0;
    bool present = false;
};

std::vector<FileStamp> Stamp(const std::vector<std::string>& files) {
    std::vector<FileStamp> stamps;
    for (const std::string& path : files) {
        FileStamp stamp;
        stamp.path = path;
        WIN32_FILE_ATTRIBUTE_DATA data;
        stamp.present = GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) != 0;
        if (stamp.present) {
            stamp.written = data.ftLastWriteTime;
            stamp.size = data.nFileSizeLow;
        }
        stamps.push_back(stamp);
    }
    return stamps;
}

// The first file whose stamp changed, or empty.
std::string Changed(const std::vector<FileStamp>& before) {
    for (const FileStamp& now : before) {
        FileStamp again = Stamp({now.path})[0];
        if (again.present != now.present || again.size != now.size ||
            CompareFileTime(&again.written, &now.written) != 0) {
            return now.path;
        }
    }
    return "";
}

bool OnTerminal() {
    static const bool terminal = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR;
    return terminal;
}

std::string ChannelText(int channel) {
    return channel == CHANNEL_LEFT ? "left " : channel == CHANNEL_RIGHT ? "right " : "";
}

struct Flight {
    const Scenario& scenario;
    const RunOptions& options;
    const std::string& modulePath;
    GaugeModule& module;
    std::vector<FileStamp> watched;
    RunRecord record;
    Replay replay;
    int replayNumber = 1;
    bool running = false;
    bool triedDevice = false;  // the render was offered to a device
    bool heard = false;        // and a device took it
    double startMs = 0;
    std::string changedFile;
    std::string lastFound;  // what the last unmet expectation found

    // What an expectation's check found: met unless it failed.
    void Judge(const Step& step, size_t failuresBefore) {
        ExpectationResult result{&step};
        result.met = replay.failures.size() == failuresBefore;
        result.found = result.met ? "" : lastFound;
        result.atSeconds = step.kind == StepKind::ExpectSound ? step.fromSeconds : scenario.TimeOf(step.frame);
        replay.expectations.push_back(result);
    }

    void Fail(const Step& step, const std::string& found) {
        lastFound = found;
        char where[64];
        snprintf(where, sizeof(where), " (at %.2f s, frame %d)", scenario.TimeOf(step.frame), step.frame);
        std::string text = scenario.file + ":" + std::to_string(step.line) + ": " + step.text + ": " + found +
                           (step.kind == StepKind::ExpectSound ? "" : where);
        replay.failures.push_back(text);
        if (!options.quiet) fprintf(stderr, "%sunmet: %s\n", OnTerminal() ? "\r" : "", text.c_str());
    }

    bool StartModule() {
        module.SetParameters(scenario.hasParams ? scenario.params.c_str() : nullptr);
        module.Start();
        running = module.Install();
        if (!running) {
            replay.failures.push_back(modulePath + ": " + module.LoadError());
            module.Stop();
        }
        return running;
    }

    void StopModule() {
        if (!running) return;
        module.Kill();
        module.Stop();
        running = false;
    }

    void ExpectValue(const Step& step) {
        bool known = step.simVar ? HasSimVar(step.name) : HasVar(step.name);
        if (!known) {
            Fail(step, std::string("there is no ") + (step.simVar ? "simulator variable " : "panel variable ") +
                           step.name);
            return;
        }
        double value = step.simVar ? GetSimVar(step.name) : GetVar(step.name);
        double tolerance = step.tolerance;
        bool met = step.op == "==" ? fabs(value - step.value) <= tolerance
                   : step.op == "!=" ? fabs(value - step.value) > tolerance
                   : step.op == "<"  ? value < step.value + tolerance
                   : step.op == ">"  ? value > step.value - tolerance
                   : step.op == "<=" ? value <= step.value + tolerance
                                     : value >= step.value - tolerance;
        if (!met) {
            char found[96];
            snprintf(found, sizeof(found), "%s is %.10g", step.name.c_str(), value);
            Fail(step, found);
        }
    }

    void ExpectBox(const Step& step) {
        std::vector<std::string> texts;
        for (const MessageBoxRecord& box : MessageBoxes()) {
            if (step.kind == StepKind::ExpectBox && box.text.find(step.name) != std::string::npos) return;
            texts.push_back(box.text);
        }
        if (step.kind == StepKind::ExpectNoBox && texts.empty()) return;
        std::string found = texts.empty() ? "no box was shown" : "the boxes shown were:";
        for (std::string text : texts) {
            for (char& c : text) c = c == '\n' ? '|' : c;
            found += " \"" + text + "\"";
        }
        Fail(step, found);
    }

    void Apply(const Step& step) {
        switch (step.kind) {
            case StepKind::SetVar: SetVar(step.name, step.value); break;
            case StepKind::Key: RaiseKeyEvent(step.id, step.data); break;
            case StepKind::Pause:
                // The simulator pauses its clock and tells its SimConnect clients.
                SetSimPaused(step.flag);
                simconnect::SendSystemEvent("Pause", step.flag ? 1 : 0);
                break;
            case StepKind::SimVar: SetSimVar(step.name, step.value); break;
            case StepKind::SimEvent: simconnect::RaiseSimEvent(step.name, step.data); break;
            case StepKind::SysEvent: simconnect::SendSystemEvent(step.name, step.data); break;
            case StepKind::Print: PrintWatched(); break;
            case StepKind::Stop: StopModule(); break;
            case StepKind::Start:
                if (!running) StartModule();
                break;
            case StepKind::Restart:
                StopModule();
                StartModule();
                break;
            case StepKind::ExpectValue: {
                size_t before = replay.failures.size();
                ExpectValue(step);
                Judge(step, before);
                break;
            }
            case StepKind::ExpectBox:
            case StepKind::ExpectNoBox: {
                size_t before = replay.failures.size();
                ExpectBox(step);
                Judge(step, before);
                break;
            }
            case StepKind::ExpectSound: break;  // after the run, from the render
        }
    }

    void PrintWatched() {
        if (options.quiet) return;
        printf("frame %d:", record.frames());
        for (const std::string& name : record.watch) printf(" %s=%g", name.c_str(), GetVar(name));
        printf("\n");
    }

    // On a terminal only: a pipe or a log gets no carriage returns.
    void Progress(int frame, double* nextMs) {
        double total = scenario.endFrame * scenario.frameMs;
        if (options.quiet || !OnTerminal() || total < PROGRESS_FROM_MS || WallClockMs() < *nextMs) return;
        *nextMs = WallClockMs() + 1000;
        fprintf(stderr, "\r  %6.1f s of %.1f s (frame %d of %d)", scenario.TimeOf(frame), total / 1000.0, frame,
                scenario.endFrame);
        if (frame == scenario.endFrame) fprintf(stderr, "\n");
    }

    void Frames() {
        size_t next = 0;
        double progressMs = 0;
        startMs = WallClockMs();
        for (int frame = 0; frame <= scenario.endFrame; ++frame) {
            if (options.beforeFrame) options.beforeFrame(replayNumber, frame);
            if (options.reload) {
                changedFile = Changed(watched);
                if (!changedFile.empty()) {
                    replay.interrupted = true;
                    return;
                }
            }
            for (; next < scenario.steps.size() && scenario.steps[next].frame == frame; ++next) {
                record.MarkStep(scenario.steps[next]);
                Apply(scenario.steps[next]);
            }
            Progress(frame, &progressMs);
            if (frame == scenario.endFrame) break;
            if (running) module.Frame();
            else PumpMessages();
            if (!running) SetSimTime(SimTime() + (SimPausedNow() ? 0 : scenario.FrameSeconds()));
            RenderTo(scenario.TimeOf(frame + 1));
            Hear();
            record.Row(scenario.TimeOf(frame));
            ++replay.frames;
            // The real clock, and a device being fed, keep to real time; else as fast as it goes.
            if (!scenario.hostClock || MonitorOpen()) RunMessageLoopUntil(startMs + (frame + 1) * scenario.frameMs);
        }
    }

    // The frame's sound to the device, which is opened once the module has
    // made its own device (and set the output format): a module that plays
    // nothing is not heard, and nothing is said about it.
    void Hear() {
        if (!triedDevice && LiveFakeDevices() > 0) {
            triedDevice = true;
            std::string why = "--no-device";
            if (!options.noDevice && OpenMonitor(&why)) {
                heard = true;
            } else {
                SayRenderedOnly(why, options.quiet);
            }
        }
        FeedMonitor();
    }

    // The module's real timer fires as often as the warm-up's time holds 55 ms
    // (on a busy machine it may take longer), so that every machine starts the
    // first frame at the same point of the module's start-up.
    void WarmUp() {
        int wanted = options.warmupMs / HOST_TIMER_MS;
        if (scenario.hostClock) {
            for (int i = 0; i < wanted && FireTimer(); ++i) {
            }
            return;
        }
        // A module without a timer waits the warm-up's time, as before any frame.
        if (!TimerAlive()) {
            RunMessageLoopUntil(WallClockMs() + options.warmupMs);
            return;
        }
        double limitMs = WallClockMs() + WARMUP_LIMIT_MS;
        while (TimerAlive() && static_cast<int>(TimerFires()) < wanted && WallClockMs() < limitMs) {
            RunMessageLoopUntil(WallClockMs() + 5);
        }
    }

    void ExpectSounds() {
        RunSound sound;
        sound.samples = &RenderedSamples();
        sound.channels = CurrentRenderFormat().channels;
        sound.rateHz = static_cast<int>(CurrentRenderFormat().rateHz);
        for (const Step& step : scenario.steps) {
            if (step.kind != StepKind::ExpectSound) continue;
            SpanLoudness span = MeasureSpan(sound, step.fromSeconds, step.toSeconds, step.channel);
            bool met = step.flag ? span.windows > 0 && 2 * span.loudWindows >= span.windows
                                 : span.windows > 0 && span.loudWindows == 0;
            size_t before = replay.failures.size();
            if (met) {
                Judge(step, before);
                continue;
            }
            char found[160];
            snprintf(found, sizeof(found), "%s%d of %d windows of 10 ms louder than %.0f dBFS (loudest %.1f dBFS)",
                     ChannelText(step.channel).c_str(), span.loudWindows, span.windows, LOUD_DBFS, span.peakDbfs);
            Fail(step, span.windows == 0 ? "the run's sound does not reach this span" : found);
            Judge(step, before);
        }
    }

    // The render of a module that made a sound device.
    void KeepSound() {
        if (CountDsCalls(DsCall::Create) == 0) return;
        replay.sound = TakeRenderedSamples();
        replay.soundChannels = CurrentRenderFormat().channels;
        replay.soundRateHz = static_cast<int>(CurrentRenderFormat().rateHz);
    }

    void Fly() {
        ResetHost();
        simconnect::Reset();
        ResetFakeDirectSound();
        ResetRender();
        SetFrameSeconds(scenario.FrameSeconds());
        if (scenario.simConnect == 0) simconnect::FailCall("SimConnect_Open", E_FAIL);
        record.Begin(options.watch, scenario.watch);
        record.modulePath = modulePath;
        if (!StartModule()) return;
        WarmUp();
        Frames();
        StopModule();
        // Between flights the device plays nothing, not the end of this one again.
        CloseMonitor();
        if (!replay.interrupted) ExpectSounds();
        KeepSound();
    }

    static void SayRenderedOnly(const std::string& why, bool quiet) {
        static bool said = false;
        if (said || quiet) return;
        said = true;
        std::string reason = why == "--no-device" ? why : "no sound device (" + why + ")";
        fprintf(stderr, "panelhost: %s: the run's sound is rendered, not heard\n", reason.c_str());
    }
};

std::string FolderOfProgram() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? "" : folder.substr(0, slash + 1);
}

std::vector<std::string> WatchedFiles(const Scenario& scenario, const std::string& modulePath) {
    std::string ini = ScenarioIni(scenario, modulePath);
    return ini.empty() ? std::vector<std::string>() : ConfigFiles(ini);
}

void WaitForChange(const std::vector<FileStamp>& watched, bool quiet) {
    if (!quiet) printf("\nwatching %zu file%s for changes (Ctrl-C ends)\n", watched.size(), watched.size() == 1 ? "" : "s");
    fflush(stdout);
    while (Changed(watched).empty()) RunMessageLoopUntil(WallClockMs() + WATCH_POLL_MS);
}

}  // namespace

std::string ScenarioIni(const Scenario& scenario, const std::string& modulePath) {
    if (!scenario.iniFile.empty()) return scenario.iniFile;
    if (!scenario.hasParams || scenario.params.empty()) return "";
    return ConfigPathFromParameters(scenario.params, modulePath);
}

std::string ResolveModulePath(const std::string& module, const Scenario& scenario) {
    if (module.empty()) return "";
    bool absolute = module.find(':') != std::string::npos || module[0] == '\\' || module[0] == '/';
    if (absolute) return module;
    for (const std::string& folder : {scenario.folder, FolderOfProgram()}) {
        if (!folder.empty() && FileExists(folder + module)) return folder + module;
    }
    return module;
}

RunResult RunScenario(const Scenario& scenario, const RunOptions& options) {
    RunResult result;
    std::string modulePath = ResolveModulePath(options.module.empty() ? scenario.module : options.module, scenario);
    if (modulePath.empty()) {
        result.error = "no module: name one with a 'module' line or on the command line";
        result.exitCode = 1;
        return result;
    }
    EnsureMainWindow();
    GaugeModule module;
    if (!module.Load(modulePath, scenario.hostClock ? TimerMode::HostClock : TimerMode::Real)) {
        result.error = module.LoadError();
        result.exitCode = 1;
        return result;
    }
    if (!scenario.gauge.empty() && !module.SelectGauge(scenario.gauge)) {
        result.error = modulePath + " has no gauge \"" + scenario.gauge + "\"";
        result.exitCode = 1;
        return result;
    }
    if (scenario.simConnect == 0) simconnect::HideSimConnect(module.Handle());
    // What the module plays is rendered on the run's clock: the same run on any machine, device or not.
    UseFakeDirectSound(module.Handle(), DsPlayback::Render);
    if (!options.quiet) {
        GAUGEHDR* gauge = module.Gauge();
        printf("module %s: gauge \"%s\"\n", modulePath.c_str(), gauge && gauge->gaugeName ? gauge->gaugeName : "?");
    }
    for (int number = 1;; ++number) {
        Flight flight{scenario, options, modulePath, module};
        flight.replayNumber = number;
        flight.watched = Stamp(options.reload ? WatchedFiles(scenario, modulePath) : std::vector<std::string>());
        if (!options.quiet && number > 1) printf("\n== replay %d\n", number);
        flight.Fly();
        if (!flight.replay.interrupted) {
            flight.record.Write(options, scenario, flight.replay);
            if (!options.quiet) flight.record.Report(scenario, flight.replay, options);
        } else if (!options.quiet) {
            printf("\n%s changed: the module is stopped and started again, as on a panel reload\n",
                   flight.changedFile.c_str());
        }
        result.heard = result.heard || flight.heard;
        // A reload without end keeps the sound of its last flight only.
        if (options.reload && options.maxReplays == 0 && !result.replays.empty()) result.replays.back().sound.clear();
        result.replays.push_back(flight.replay);
        result.exitCode = flight.replay.failures.empty() ? 0 : 1;
        if (!options.reload || (options.maxReplays > 0 && number >= options.maxReplays)) break;
        if (!flight.replay.interrupted) WaitForChange(flight.watched, options.quiet);
    }
    module.Unload();
    return result;
}

}  // namespace panelhost
