// The frame loop of a flight: the module started and warmed up, then frame
// by frame the steps due, the module's update, the frame's span of sound
// rendered (and fed to a device where there is one) and a row of the trace;
// with reload, a watched file's change ends the flight. Holds no state
// beyond the flight's (whether the program's standard error is a console).
#include "flight.h"

#include <stdio.h>  // fprintf

#include "../../directsound/fake_dsound.h"
#include "../../render/render_monitor.h"
#include "../../render/sound_render.h"
#include "../../simconnect/simconnect_server.h"
#include "../scenario/scenario_files.h"  // ScenarioIni
#include "../sound/sound_timeline.h"

namespace panelhost {

namespace {

enum {
    HOST_TIMER_MS = 55,        // the module's timer interval: a warm-up fires it warmupMs / 55 times
    WARMUP_LIMIT_MS = 10000,   // a busy machine's real timer gets this long to fire as often
    PROGRESS_FROM_MS = 3000,   // shorter runs show no progress
};

void SayRenderedOnly(const std::string& why, bool quiet) {
    static bool said = false;
    if (said || quiet) return;
    said = true;
    std::string reason = why == "--no-device" ? why : "no sound device (" + why + ")";
    fprintf(stderr, "panelhost: %s: the run's sound is rendered, not heard\n", reason.c_str());
}

// The frame's sound to the device, which is opened once the module has
// made its own device (and set the output format): a module that plays
// nothing is not heard, and nothing is said about it.
void Hear(Flight* flight) {
    if (!flight->triedDevice && LiveFakeDevices() > 0) {
        flight->triedDevice = true;
        std::string why = "--no-device";
        if (!flight->options.noDevice && OpenMonitor(&why)) {
            flight->heard = true;
        } else {
            SayRenderedOnly(why, flight->options.quiet);
        }
    }
    FeedMonitor();
}

// On a terminal only: a pipe or a log gets no carriage returns.
void Progress(const Flight& flight, int frame, double* nextMs) {
    const Scenario& scenario = flight.scenario;
    double total = scenario.endFrame * scenario.frameMs;
    if (flight.options.quiet || !OnTerminal() || total < PROGRESS_FROM_MS || WallClockMs() < *nextMs) return;
    *nextMs = WallClockMs() + 1000;
    fprintf(stderr, "\r  %6.1f s of %.1f s (frame %d of %d)", scenario.TimeOf(frame), total / 1000.0, frame,
            scenario.endFrame);
    if (frame == scenario.endFrame) fprintf(stderr, "\n");
}

// The frame's update has run: the simulation's time, and a row of every
// variable where any of them (or the boxes shown) changed.
void RecordRow(FlightTrace* trace, int frame, double seconds) {
    FrameRow row;
    row.frame = frame;
    row.seconds = seconds;
    for (const std::string& name : VarNames()) row.values.push_back(GetVar(name));
    row.boxes = MessageBoxes().size();
    trace->simSeconds.push_back(SimTime());
    if (!trace->rows.empty() && trace->rows.back().values == row.values && trace->rows.back().boxes == row.boxes) return;
    trace->rows.push_back(row);
}

void Frames(Flight* flight) {
    const Scenario& scenario = flight->scenario;
    const RunOptions& options = flight->options;
    size_t next = 0;
    double progressMs = 0;
    double startMs = WallClockMs();
    for (int frame = 0; frame <= scenario.endFrame; ++frame) {
        if (options.beforeFrame) options.beforeFrame(flight->replayNumber, frame);
        if (options.reload) {
            flight->changedFile = Changed(flight->watched);
            if (!flight->changedFile.empty()) {
                flight->replay.interrupted = true;
                return;
            }
        }
        for (; next < scenario.steps.size() && scenario.steps[next].frame == frame; ++next) {
            // A step is applied now, before the next row's update.
            flight->trace.steps.push_back({&scenario.steps[next], flight->trace.Frames()});
            ApplyStep(flight, scenario.steps[next]);
        }
        Progress(*flight, frame, &progressMs);
        if (frame == scenario.endFrame) break;
        FlyFrame(flight, frame);
        // The real clock, and a device being fed, keep to real time; else as fast as it goes.
        if (!scenario.hostClock || MonitorOpen()) RunMessageLoopUntil(startMs + (frame + 1) * scenario.frameMs);
    }
}

// The module's real timer fires as often as the warm-up's time holds 55 ms
// (on a busy machine it may take longer), so that every machine starts the
// first frame at the same point of the module's start-up.
void WarmUp(const Flight& flight) {
    int wanted = flight.options.warmupMs / HOST_TIMER_MS;
    if (flight.scenario.hostClock) {
        for (int i = 0; i < wanted && FireTimer(); ++i) {
        }
        return;
    }
    // A module without a timer waits the warm-up's time, as before any frame.
    if (!TimerAlive()) {
        RunMessageLoopUntil(WallClockMs() + flight.options.warmupMs);
        return;
    }
    double limitMs = WallClockMs() + WARMUP_LIMIT_MS;
    while (TimerAlive() && static_cast<int>(TimerFires()) < wanted && WallClockMs() < limitMs) {
        RunMessageLoopUntil(WallClockMs() + 5);
    }
}

// The render of a module that made a sound device: its levels and length.
void KeepSound(Replay* replay) {
    if (CountDsCalls(DsCall::Create) == 0) return;
    replay->levels = TakeRenderedLevels();
    replay->soundChannels = CurrentRenderFormat().channels;
    replay->soundRateHz = static_cast<int>(CurrentRenderFormat().rateHz);
    replay->soundSeconds = RenderedSeconds();
}

// The INI's sounds as the module played them over the flight.
void ReadSounds(Flight* flight) {
    const Scenario& scenario = flight->scenario;
    std::string ini = ScenarioIni(scenario, flight->modulePath);
    flight->iniSounds = ini.empty() ? ConfigSounds() : ReadConfigSounds(ini);
    flight->replay.ini = flight->iniSounds.ini;
    flight->replay.sounds = SoundTimelines(flight->iniSounds, flight->trace, scenario);
}

}  // namespace

bool OnTerminal() {
    static const bool terminal = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR;
    return terminal;
}

void RunMessageLoopUntil(double endMs) {
    for (;;) {
        PumpMessages();
        double left = endMs - WallClockMs();
        if (left <= 0) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left) + 1, QS_ALLINPUT);
    }
}

bool BeginFlight(Flight* flight) {
    ResetHost();
    simconnect::Reset();
    ResetFakeDirectSound();
    KeepRepeatedDsReads(flight->options.keepAll);
    KeepHostRecords(flight->options.keepAll);
    SetRenderRate(flight->options.renderRateHz != 0 ? flight->options.renderRateHz
                                                    : static_cast<unsigned>(RENDER_DEFAULT_RATE_HZ));
    ResetRender();
    SetFrameSeconds(flight->scenario.FrameSeconds());
    if (flight->scenario.simConnect == SimConnectSetting::Off) simconnect::FailCall("SimConnect_Open", E_FAIL);
    flight->trace.watch = flight->scenario.watch;
    flight->trace.watch.insert(flight->trace.watch.end(), flight->options.watch.begin(), flight->options.watch.end());
    flight->trace.modulePath = flight->modulePath;
    WarnOfFiles(flight);
    OpenFlightStreams(&flight->streams, flight->options, flight->scenario.TimeOf(flight->scenario.endFrame),
                      flight->options.keepAll ? &flight->replay.sound : nullptr);
    flight->started = StartModule(flight);
    if (flight->started) WarmUp(*flight);
    return flight->started;
}

void FlyFrame(Flight* flight, int frame) {
    const Scenario& scenario = flight->scenario;
    if (flight->running) flight->module.Frame();
    else PumpMessages();
    if (!flight->running) SetSimTime(SimTime() + (SimPausedNow() ? 0 : scenario.FrameSeconds()));
    RenderTo(scenario.TimeOf(frame + 1));
    Hear(flight);
    RecordRow(&flight->trace, flight->trace.Frames(), scenario.TimeOf(frame));
    ++flight->replay.frames;
}

void EndFlight(Flight* flight) {
    if (flight->started) {
        StopModule(flight);
        // Between flights the device plays nothing, not the end of this one again.
        CloseMonitor();
        if (!flight->replay.interrupted) {
            ReadSounds(flight);
            JudgeAfterTheRun(flight);
            WarnAfterTheRun(flight);
        }
        KeepSound(&flight->replay);
    }
    SayWarnings(flight);
    CloseFlightStreams(&flight->streams, flight->replay.soundRateHz == 0);
    flight->trace.columns = flight->trace.watch.empty() ? VarNames() : flight->trace.watch;
}

void Fly(Flight* flight) {
    if (BeginFlight(flight)) Frames(flight);
    EndFlight(flight);
}

}  // namespace panelhost
