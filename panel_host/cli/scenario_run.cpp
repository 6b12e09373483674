// Flying a scenario: the module loaded and installed as the panel system
// does, then frame by frame the steps due, the module's update and a row of
// the trace; the expectations checked where they stand (sound ones after the
// run, from the capture); with reload, replays whenever a watched file
// changes. Owns one run's record while it lasts.
#include "scenario_run.h"

#include <windows.h>

#include <math.h>   // fabs
#include <stdio.h>  // printf, fprintf

#include "config_check.h"  // ConfigFiles, ConfigPathFromParameters
#include "../panel_host.h"
#include "run_record.h"
#include "../simconnect/simconnect_server.h"
#include "sound_capture.h"

namespace panelhost {

namespace {

enum {
    HOST_TIMER_MS = 55,        // the module's timer interval, for a warm-up on the host's clock
    CAPTURE_WAIT_MS = 3000,    // at most this long for the capture to catch up with the run
    WATCH_POLL_MS = 200,       // between looks at the watched files while waiting for a change
    PROGRESS_FROM_MS = 3000,   // shorter runs show no progress
};

double NowMs() {
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart * 1000.0 / frequency.QuadPart;
}

// The module's real timer fires here, as in the simulator's message loop.
void RunMessageLoopUntil(double endMs) {
    for (;;) {
        PumpMessages();
        double left = endMs - NowMs();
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
    double startMs = 0;
    std::string changedFile;

    void Fail(const Step& step, const std::string& found) {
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
            case StepKind::ExpectValue: ExpectValue(step); break;
            case StepKind::ExpectBox:
            case StepKind::ExpectNoBox: ExpectBox(step); break;
            case StepKind::ExpectSound: break;  // after the run, from the capture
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
        if (options.quiet || !OnTerminal() || total < PROGRESS_FROM_MS || NowMs() < *nextMs) return;
        *nextMs = NowMs() + 1000;
        fprintf(stderr, "\r  %6.1f s of %.1f s (frame %d of %d)", scenario.TimeOf(frame), total / 1000.0, frame,
                scenario.endFrame);
        if (frame == scenario.endFrame) fprintf(stderr, "\n");
    }

    void Frames() {
        size_t next = 0;
        double progressMs = 0;
        startMs = NowMs();
        for (int frame = 0; frame <= scenario.endFrame; ++frame) {
            if (options.beforeFrame) options.beforeFrame(replayNumber, frame);
            if (options.reload) {
                changedFile = Changed(watched);
                if (!changedFile.empty()) {
                    replay.interrupted = true;
                    return;
                }
            }
            record.MarkFrame(NowMs() - startMs);
            for (; next < scenario.steps.size() && scenario.steps[next].frame == frame; ++next) {
                record.MarkStep(scenario.steps[next]);
                Apply(scenario.steps[next]);
            }
            Progress(frame, &progressMs);
            if (frame == scenario.endFrame) break;
            if (running) module.Frame();
            else PumpMessages();
            if (!running) SetSimTime(SimTime() + (SimPausedNow() ? 0 : scenario.FrameSeconds()));
            record.Row(scenario.TimeOf(frame));
            ++replay.frames;
            if (!scenario.hostClock) RunMessageLoopUntil(startMs + (frame + 1) * scenario.frameMs);
        }
    }

    // A scenario time on the capture's timeline: the wall time its frame ran.
    int64_t CaptureFrameAt(double seconds) const {
        double wallMs = record.WallMsAt(seconds / scenario.FrameSeconds());
        return replay.captureFrom + static_cast<int64_t>(wallMs * CAPTURE_RATE_HZ / 1000.0);
    }

    void ExpectSounds() {
        int64_t needed = replay.captureFrom;
        for (const Step& step : scenario.steps) {
            if (step.kind == StepKind::ExpectSound) needed = std::max(needed, CaptureFrameAt(step.toSeconds));
        }
        if (options.capture.Present()) {
            double endMs = NowMs() + CAPTURE_WAIT_MS;
            while (CaptureFramesNow(options.capture) < needed && NowMs() < endMs) RunMessageLoopUntil(NowMs() + 50);
            replay.captureTo = CaptureFramesNow(options.capture);
        }
        for (const Step& step : scenario.steps) {
            if (step.kind != StepKind::ExpectSound) continue;
            if (!options.capture.Present() || replay.captureFrom < 0) {
                Fail(step, "no captured sound to check: run with --capture (./run preview records one)");
                continue;
            }
            int64_t from = CaptureFrameAt(step.fromSeconds);
            int64_t to = CaptureFrameAt(step.toSeconds);
            SpanLoudness span = MeasureSpan(ReadCapture(options.capture, from, to), step.channel);
            bool met = step.flag ? span.windows > 0 && 2 * span.loudWindows >= span.windows
                                 : span.windows > 0 && span.loudWindows == 0;
            if (met) continue;
            char found[160];
            snprintf(found, sizeof(found), "%s%d of %d windows of 10 ms louder than %.0f dBFS (loudest %.1f dBFS)",
                     ChannelText(step.channel).c_str(), span.loudWindows, span.windows, LOUD_DBFS, span.peakDbfs);
            Fail(step, span.windows == 0 ? "the capture does not reach this span" : found);
        }
    }

    void Fly() {
        ResetHost();
        simconnect::Reset();
        SetFrameSeconds(scenario.FrameSeconds());
        if (scenario.simConnect == 0) simconnect::FailCall("SimConnect_Open", E_FAIL);
        record.Begin(options.watch, scenario.watch);
        if (!StartModule()) return;
        if (scenario.hostClock) {
            for (int i = 0; i < options.warmupMs / HOST_TIMER_MS && FireTimer(); ++i) {
            }
        } else {
            RunMessageLoopUntil(NowMs() + options.warmupMs);
        }
        replay.captureFrom = options.capture.Present() ? CaptureFramesNow(options.capture) : -1;
        Frames();
        StopModule();
        if (options.capture.Present()) replay.captureTo = CaptureFramesNow(options.capture);
        if (replay.interrupted) return;
        ExpectSounds();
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
    std::string ini = !scenario.iniFile.empty() ? scenario.iniFile
                      : scenario.hasParams && !scenario.params.empty()
                          ? ConfigPathFromParameters(scenario.params, modulePath)
                          : "";
    return ini.empty() ? std::vector<std::string>() : ConfigFiles(ini);
}

void WaitForChange(const std::vector<FileStamp>& watched, bool quiet) {
    if (!quiet) printf("\nwatching %zu file%s for changes (Ctrl-C ends)\n", watched.size(), watched.size() == 1 ? "" : "s");
    fflush(stdout);
    while (Changed(watched).empty()) RunMessageLoopUntil(NowMs() + WATCH_POLL_MS);
}

}  // namespace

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
        result.replays.push_back(flight.replay);
        result.exitCode = flight.replay.failures.empty() ? 0 : 1;
        if (!options.reload || (options.maxReplays > 0 && number >= options.maxReplays)) break;
        if (!flight.replay.interrupted) WaitForChange(flight.watched, options.quiet);
    }
    module.Unload();
    return result;
}

}  // namespace panelhost
