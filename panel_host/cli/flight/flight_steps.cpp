// The step dispatch: each step of the scenario done as the simulator or a
// panel gauge would do it, before the frame's update, with a warning where
// it reaches nobody; the module's stop and start as on a panel reload; an
// expectation of the moment handed to the judging. Holds no state beyond
// the flight's.
#include "flight.h"

#include "../../simconnect/simconnect_server.h"
#include "../text_encoding.h"  // AnsiPath
#include "run_files.h"  // PrintWatched

namespace panelhost {

bool StartModule(Flight* flight) {
    const Scenario& scenario = flight->scenario;
    // In the ANSI code page, as the simulator hands it (the run refused a text that is in none).
    std::string parameters;
    if (scenario.hasParams && !AnsiPath(scenario.params, &parameters)) parameters = scenario.params;
    flight->module.SetParameters(scenario.hasParams ? parameters.c_str() : nullptr);
    flight->module.Start();
    flight->running = flight->module.Install();
    if (flight->running) return true;
    flight->replay.problems.push_back(flight->modulePath + ": " + flight->module.LoadError());
    flight->module.Stop();
    return false;
}

void StopModule(Flight* flight) {
    if (!flight->running) return;
    flight->module.Kill();
    flight->module.Stop();
    flight->running = false;
}

void ApplyStep(Flight* flight, const Step& step) {
    switch (step.kind) {
        case StepKind::SetVar: SetVar(step.name, step.value); break;
        case StepKind::Key: {
            Reach before = ReachNow();
            RaiseKeyEvent(step.id, step.data);
            WarnOfKey(flight, step, before);
            break;
        }
        case StepKind::Pause: PauseSimulation(step.pauseOn); break;
        case StepKind::SimVar: SetSimVar(step.name, step.value); break;
        case StepKind::SimEvent: {
            Reach before = ReachNow();
            simconnect::RaiseSimEvent(step.name, step.data);
            WarnOfSimConnectStep(flight, step, before);
            break;
        }
        case StepKind::SysEvent: {
            Reach before = ReachNow();
            SendSimulatorEvent(step.name, step.data);
            WarnOfSimConnectStep(flight, step, before);
            break;
        }
        case StepKind::SimQuit: {
            Reach before = ReachNow();
            simconnect::QuitSimulator();
            WarnOfSimConnectStep(flight, step, before);
            break;
        }
        case StepKind::Print:
            if (!flight->options.quiet) PrintWatched(flight->trace, &flight->scenario, &step);
            break;
        case StepKind::Stop: StopModule(flight); break;
        case StepKind::Start:
            if (!flight->running) StartModule(flight);
            break;
        case StepKind::Restart:
            StopModule(flight);
            StartModule(flight);
            break;
        case StepKind::ExpectValue:
            if (!step.span) JudgeNow(flight, step);  // a span: after the run, from the trace
            break;
        case StepKind::ExpectBox:
        case StepKind::ExpectNoBox:
        case StepKind::ExpectNotice: JudgeNow(flight, step); break;
        case StepKind::ExpectRate:
            // Judged after the run from the sound's timeline, which holds the
            // calls of this frame too: the rate it sounds at from this moment.
            break;
        case StepKind::ExpectSound:
        case StepKind::ExpectState:
        case StepKind::ExpectLevel: break;  // after the run, from the render and the timelines
    }
}

}  // namespace panelhost
