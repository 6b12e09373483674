// The host's state: named and simulated variables, the record of calls, key
// events and boxes, and the simulation clock.
#include <stdarg.h>  // va_list
#include <stdio.h>   // vsnprintf

#include "host_internal.h"

namespace panelhost {

// One HostState serves the whole process, built on the first call. It is returned by reference, so
// a change made through any caller is seen by all.
HostState& State() {
    static HostState state;
    return state;
}

void ResetHost() {
    FramePhase delivery = State().messageDelivery;
    SystemEventSink systemEvents = State().systemEvents;
    BoxWait boxWait = State().boxWait;
    // Assigning a fresh state nulls the three callbacks too, which is why they are copied out
    // first and put back after. Variable identifiers start again from 1 and record keeping is on
    // again.
    State() = HostState();
    State().messageDelivery = delivery;
    State().systemEvents = systemEvents;
    State().boxWait = boxWait;
}

std::string FormatText(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

void RecordCall(int entry, const std::string& text) {
    // Counted before the keepRecords test, so CallCount() goes on rising while the list of calls
    // stands still; ClearCalls() does not lower it either.
    ++State().callCount;
    if (State().keepRecords) State().calls.push_back({entry, text});
}

size_t CallCount() { return State().callCount; }

void KeepHostRecords(bool keep) { State().keepRecords = keep; }
const std::vector<CallRecord>& Calls() { return State().calls; }
void ClearCalls() { State().calls.clear(); }

// Counts only the records still held: calls made with records off, or before ClearCalls(), are
// missing here.
size_t CountCalls(int entry) {
    size_t count = 0;
    for (const CallRecord& call : State().calls) count += call.entry == entry ? 1 : 0;
    return count;
}

// Letter case as _stricmp folds it in the C locale: A to Z only.
static std::string NameKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        // "Fuel_a1" becomes "FUEL_A1"; digits, signs and bytes outside a to z stay as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

int FindVar(const std::string& name) {
    auto found = State().variableIndex.find(NameKey(name));
    return found == State().variableIndex.end() ? -1 : found->second;
}

int AddVar(const std::string& name, double value) {
    // The size before the push is the new index: the first variable gets index 0, and so
    // identifier 1.
    int index = static_cast<int>(State().variables.size());
    State().variables.push_back({name, value, {}});
    // emplace leaves an existing entry alone, so a second variable of the same name would never be
    // found. Look the name up first, as SetVar does.
    State().variableIndex.emplace(NameKey(name), index);
    return index;
}

ID VarId(const std::string& name) {
    int index = FindVar(name);
    return index < 0 ? -1 : index + 1;
}

bool HasVar(const std::string& name) { return FindVar(name) >= 0; }

void MarkUsedByModule(int index) {
    if (index >= 0 && index < static_cast<int>(State().variables.size())) State().variables[index].usedByModule = true;
}

void MarkUsedByModule(const std::string& name) {
    int index = FindVar(name);
    // A name with no variable yet is remembered instead, so that it still counts as used once a
    // panel creates the variable.
    if (index >= 0) MarkUsedByModule(index);
    else State().checkedAbsent.insert(NameKey(name));
}

bool UsedByModule(const std::string& name) {
    int index = FindVar(name);
    if (index >= 0 && State().variables[index].usedByModule) return true;
    // Reached also for an existing variable whose own flag is false: the module may have checked
    // the name before SetVar created it.
    return State().checkedAbsent.count(NameKey(name)) != 0;
}

double GetVar(const std::string& name) {
    int index = FindVar(name);
    return index < 0 ? 0.0 : State().variables[index].value;
}

void SetVar(const std::string& name, double value) {
    int index = FindVar(name);
    if (index < 0) {
        AddVar(name, value);
        return;
    }
    // The write list is left alone, so a panel's write does not show in VarWrites().
    State().variables[index].value = value;
}

std::vector<std::string> VarNames() {
    std::vector<std::string> names;
    for (const NamedVariable& var : State().variables) names.push_back(var.name);
    return names;
}

std::vector<double> VarWrites(const std::string& name) {
    int index = FindVar(name);
    return index < 0 ? std::vector<double>() : State().variables[index].writes;
}

void ClearVarWrites() {
    for (NamedVariable& var : State().variables) var.writes.clear();
}

// Unlike named variables, these names are matched exactly, letter case included.
void SetSimVar(const std::string& name, double value) { State().simVars[name] = value; }

double GetSimVar(const std::string& name) {
    // find rather than [], so that reading an absent name does not create it and HasSimVar() stays
    // false.
    auto found = State().simVars.find(name);
    return found == State().simVars.end() ? 0.0 : found->second;
}

bool HasSimVar(const std::string& name) { return State().simVars.count(name) != 0; }

void SetSimPaused(bool paused) { State().paused = paused; }
bool SimPausedNow() { return State().paused; }
void SetSimTime(double seconds) { State().simTime = seconds; }
double SimTime() { return State().simTime; }
// Used from the next Frame() on; at the default of 1/18, eighteen unpaused frames move the clock
// by one second.
void SetFrameSeconds(double seconds) { State().frameSeconds = seconds; }
bool SimSoundOn() { return State().soundOn; }

const std::vector<KeyEventRecord>& KeyEvents() { return State().keyEvents; }
void ClearKeyEvents() { State().keyEvents.clear(); }
int KeyHandlerCount() { return static_cast<int>(State().keyHandlers.size()); }

const std::vector<MessageBoxRecord>& MessageBoxes() { return State().boxes; }
void ClearMessageBoxes() { State().boxes.clear(); }
void SetTimerFiresInBox(int count) { State().timerFiresInBox = count; }
void SetBoxWait(BoxWait wait) { State().boxWait = wait; }

const std::vector<TimerRecord>& Timers() { return State().timers; }

// Null turns the phase off: Frame() tests it before calling.
void SetMessageDeliveryPhase(FramePhase phase) { State().messageDelivery = phase; }

}  // namespace panelhost
