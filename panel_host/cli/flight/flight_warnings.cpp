// The warnings of a flight: a step that reached nobody (a SimConnect step
// while the module has no connection, a system event no client subscribed
// to, a key no handler took, a `set` of a variable the module never used),
// a watched variable nothing made, and a `module` line naming a file that
// is not there while the command line's module runs instead. Each is a
// RunWarning in the flight's replay, said once a kind and subject on the
// terminal. Holds no state beyond the flight's.
#include "flight.h"

#include <windows.h>

#include <ctype.h>   // tolower
#include <stdio.h>   // fprintf, snprintf

#include <algorithm>  // std::sort, std::stable_sort

#include "../../../host_sdk/key_events.h"
#include "../../simconnect/simconnect_server.h"
#include "../closest_name.h"
#include "../module_file.h"  // ResolveModulePath
#include "../text_encoding.h"  // TerminalText
#include "../whole_files.h"  // FileThere

namespace panelhost {

namespace {


std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

RunWarning AtSetting(const Flight& flight, const char* kind, const std::string& subject, int line,
                     const std::string& text) {
    RunWarning warning;
    warning.kind = kind;
    warning.subject = subject;
    warning.file = flight.scenario.file;
    warning.line = line;
    warning.text = text;
    return warning;
}

// The step as written without the `at TIME` before it.
std::string StepText(const Step& step) {
    const std::string& text = step.text;
    if (text.compare(0, 3, "at ") != 0) return text;
    size_t time = text.find_first_not_of(' ', 3);
    size_t after = time == std::string::npos ? std::string::npos : text.find(' ', time);
    size_t first = after == std::string::npos ? std::string::npos : text.find_first_not_of(' ', after);
    return first == std::string::npos ? text : text.substr(first);
}

RunWarning AtStep(const Flight& flight, const char* kind, const std::string& subject, const Step& step,
                  const std::string& text) {
    RunWarning warning = AtSetting(flight, kind, subject, step.line, text);
    warning.moment = true;
    warning.frame = step.frame;
    warning.atSeconds = flight.scenario.TimeOf(step.frame);
    return warning;
}

// [SECTION] SimConnect

// Why the module has no open connection, from its SimConnect calls.
std::string WhyNotConnected() {
    std::vector<simconnect::Call> opens = simconnect::CallsOf("SimConnect_Open");
    if (opens.empty()) return "the module has not opened SimConnect";
    const simconnect::Call& last = opens.back();
    if (FAILED(last.result)) {
        char text[96];
        snprintf(text, sizeof(text), "the module's SimConnect_Open failed (0x%08lX)", static_cast<unsigned long>(last.result));
        return text;
    }
    if (simconnect::CallsOf("SimConnect_Close").empty()) return "the simulator ended its SimConnect connections (simquit)";
    return "the module closed its SimConnect connection";
}

bool Connected() { return simconnect::OpenConnectionCount() > 0; }

// "the module subscribed to Pause, Sound, ...", from its SimConnect calls.
std::string Subscriptions() {
    std::string names;
    for (const simconnect::Call& call : simconnect::CallsOf("SimConnect_SubscribeToSystemEvent")) {
        size_t open = call.args.find('"'), close = call.args.rfind('"');
        if (open == std::string::npos || close <= open || FAILED(call.result)) continue;
        names += (names.empty() ? "" : ", ") + call.args.substr(open + 1, close - open - 1);
    }
    return names.empty() ? "the module subscribed to none" : "the module subscribed to " + names;
}

// [SECTION] Keys

// The keys the simulator acts on by itself, on the aircraft: taken whoever listens.
bool SimulatorTakes(uint32_t id) { return id == KEY_FUEL_SELECTOR_SET; }

std::string KeyName(uint32_t id) {
#define KEY_NAME_OF(name, value) \
    if (id == name) return #name;
    SIMULATOR_KEY_EVENTS(KEY_NAME_OF)
#undef KEY_NAME_OF
    char text[16];
    snprintf(text, sizeof(text), "0x%X", id);
    return text;
}

// [SECTION] Variables

// The variables the INI binds: each sound's control, volume, pan and rate variable.
std::vector<std::string> IniVariables(const ConfigSounds& config) {
    std::vector<std::string> names;
    for (const ConfigSound& sound : config.sounds) {
        names.push_back(sound.control);
        for (const std::string& variable : sound.variables) names.push_back(variable);
    }
    return names;
}

std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A warning's text, naming the variable a misspelling meant: the INI's
// closest, else the closest the module used; none that is not close. A name
// the INI binds itself, never used, says that the module did not read the INI.
std::string WithClosest(const Flight& flight, const std::string& name, const std::string& text) {
    std::vector<std::string> bound = IniVariables(flight.iniSounds);
    for (const std::string& variable : bound) {
        if (_stricmp(variable.c_str(), name.c_str()) != 0) continue;
        return text + "; " + FileName(flight.iniSounds.ini) + " binds " + variable +
               ", so the module did not read that file";
    }
    std::string closest = MeantName(name, bound);
    if (!closest.empty()) return text + "; the INI's closest variable is " + closest;
    std::vector<std::string> used;
    for (const std::string& variable : VarNames()) {
        if (UsedByModule(variable)) used.push_back(variable);
    }
    closest = MeantName(name, used);
    return closest.empty() ? text : text + "; the closest variable the module used is " + closest;
}

}  // namespace

Reach ReachNow() {
    Reach reach;
    reach.hostCalls = CallCount();
    reach.simConnectCalls = simconnect::Calls().size();
    for (const simconnect::ConnectionInfo& connection : simconnect::Connections()) {
        reach.queuedMessages += connection.pendingMessages;
    }
    reach.keyHandlers = KeyHandlerCount();
    return reach;
}

void Warn(Flight* flight, RunWarning warning) {
    for (RunWarning& kept : flight->replay.warnings) {
        if (kept.kind != warning.kind || kept.subject != warning.subject) continue;
        bool known = kept.line == warning.line;
        for (int line : kept.alsoLines) known = known || line == warning.line;
        if (!known) kept.alsoLines.push_back(warning.line);
        return;
    }
    flight->replay.warnings.push_back(warning);
}

// Said once the flight is over, when every warning is known: a step's are
// found as it is done, a `set`'s after the run, so only then can they go
// in the order of the file.
void SayWarnings(Flight* flight) {
    std::vector<RunWarning>& warnings = flight->replay.warnings;
    for (RunWarning& warning : warnings) std::sort(warning.alsoLines.begin(), warning.alsoLines.end());
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const RunWarning& a, const RunWarning& b) { return a.line < b.line; });
    if (flight->options.quiet) return;
    for (const RunWarning& warning : warnings) {
        fprintf(stderr, "%s%s\n", OnTerminal() ? "\r" : "", TerminalText(WarningText(warning)).c_str());
    }
}

void WarnOfFiles(Flight* flight) {
    const Scenario& scenario = flight->scenario;
    const RunOptions& options = flight->options;
    // A module the command line names runs instead: the scenario's own is only named.
    if (!options.module.empty() && !scenario.module.empty()) {
        std::string named = ResolveModulePath(scenario.module, scenario.folder);
        if (!FileThere(named)) {
            Warn(flight, AtSetting(*flight, "file", named, scenario.moduleLine,
                                   "module " + scenario.module + ": not there (looked beside the scenario and beside "
                                   "panelhost); the command line's " + options.module + " runs instead"));
        }
    }
    if (scenario.cutLine > 0) {
        Warn(flight, AtSetting(*flight, "file", scenario.file, scenario.cutLine,
                               "the recording ends inside this line, cut short as it was written (the simulator "
                               "stopped, or the disk was full): it is flown up to the line before"));
    }
    // A configuration that is not there is no warning: the run refuses it
    // (scenario_run.cpp), since the module would fly another.
}

// The simulator's own switches are on or off: a system event of theirs with
// another number (a recorded flight keeps what it heard) reaches SimConnect
// clients as the switch's 1 or 0.
static void WarnOfSwitchData(Flight* flight, const Step& step) {
    bool sound = _stricmp(step.name.c_str(), "Sound") == 0;
    if (step.kind != StepKind::SysEvent || step.data <= 1 || (!sound && _stricmp(step.name.c_str(), "Pause") != 0)) return;
    std::string heard = sound ? std::to_string(step.data & 1) : "1";
    Warn(flight, AtStep(*flight, "simconnect", "sysevent " + Lower(step.name) + " data", step,
                        StepText(step) + ": the simulator's " + Lower(step.name) + " is on or off, and SimConnect "
                        "clients hear \"" + step.name + "\" " + heard + ", not " + std::to_string(step.data)));
}

void WarnOfSimConnectStep(Flight* flight, const Step& step, const Reach& before) {
    if (flight->scenario.simConnect == SimConnectSetting::Off) return;
    WarnOfSwitchData(flight, step);
    if (Connected()) {
        if (step.kind == StepKind::SysEvent && ReachNow().queuedMessages == before.queuedMessages) {
            Warn(flight, AtStep(*flight, "simconnect", "sysevent " + Lower(step.name), step,
                                StepText(step) + ": no SimConnect client subscribed to \"" + step.name + "\" (" +
                                    Subscriptions() + ")"));
        }
        return;
    }
    char when[64];
    snprintf(when, sizeof(when), " at %.2f s (frame %d)", flight->scenario.TimeOf(step.frame), step.frame);
    Warn(flight, AtStep(*flight, "simconnect", "", step,
                        StepText(step) + ": no SimConnect client hears it: " + WhyNotConnected() + when +
                            " (a run meant to go without SimConnect says 'simconnect off')"));
}

void WarnOfKey(Flight* flight, const Step& step, const Reach& before) {
    Reach after = ReachNow();
    bool acted = after.hostCalls > before.hostCalls || after.simConnectCalls > before.simConnectCalls;
    bool told = after.queuedMessages > before.queuedMessages;
    if (acted || told || SimulatorTakes(step.id)) return;
    std::string why = before.keyHandlers == 0 ? "the module has no key handler registered"
                                              : "the module's key handlers did nothing with it";
    if (Connected()) why += "; it listens to SimConnect, which was not told of this key";
    std::string name = KeyName(step.id);
    Warn(flight, AtStep(*flight, "key", name, step, "key " + name + ": no handler took it (" + why + ")"));
}

void WarnAfterTheRun(Flight* flight) {
    for (const StepMark& mark : flight->trace.steps) {
        const Step& step = *mark.step;
        if (step.kind != StepKind::SetVar || UsedByModule(step.name)) continue;
        Warn(flight, AtStep(*flight, "variable", Lower(step.name), step,
                            WithClosest(*flight, step.name, "set " + step.name + ": the module never registered, "
                                        "checked or read " + step.name + " during the run, so the write reached nothing")));
    }
    // A module may make a variable without registering it (its calculator
    // code writes one): a watch warns only of a name nothing made.
    const Scenario& scenario = flight->scenario;
    for (size_t i = 0; i < scenario.watch.size() && i < scenario.watchLines.size(); ++i) {
        const std::string& name = scenario.watch[i];
        if (HasVar(name)) continue;
        Warn(flight, AtSetting(*flight, "variable", Lower(name), scenario.watchLines[i],
                               WithClosest(*flight, name, "watch " + name + ": no variable of that name was made "
                                           "during the run, by the module or the scenario, so there is nothing to watch")));
    }
}

}  // namespace panelhost
