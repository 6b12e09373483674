// The stand-in host's state, shared by its own files only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "panel_host.h"

namespace panelhost {

struct NamedVariable {
    std::string name;
    double value;
    std::vector<double> writes;
    bool usedByModule = false;  // the module registered, checked or read it
};

struct KeyHandler {
    GAUGE_KEY_EVENT_HANDLER handler;
    void* userData;
};

struct HostState {
    std::vector<NamedVariable> variables;  // identifier = index + 1
    // Index of each variable by its name in capitals: names compare without
    // regard to letter case, and a search through all of them at every
    // look-up would make a configuration of thousands quadratic.
    std::unordered_map<std::string, int> variableIndex;
    std::map<std::string, double> simVars;
    std::vector<CallRecord> calls;
    size_t callCount = 0;                  // the module's calls, recorded or not
    std::set<std::string> checkedAbsent;   // names the module checked while no such variable was (in capitals)
    std::vector<KeyEventRecord> keyEvents;
    std::vector<KeyHandler> keyHandlers;
    std::vector<MessageBoxRecord> boxes;
    std::vector<TimerRecord> timers;
    std::vector<DWORD> sleeps;
    std::set<const MODULE_VAR*> initialisedVars;  // records passed to initialize_var
    size_t uninitialisedLookups = 0;
    std::vector<NeedleCallRecord> needleCalls;
    bool keepRecords = true;  // calls, every write, needle calls
    int timerFiresInBox = 0;
    int openBoxes = 0;      // boxes open now (a box's modal loop can open another)
    int mostOpenBoxes = 0;  // the most that were open at once
    bool paused = false;
    double simTime = 0.0;
    double frameSeconds = 1.0 / 18.0;
    bool soundOn = true;
    FramePhase messageDelivery = nullptr;
    SystemEventSink systemEvents = nullptr;
    BoxWait boxWait = nullptr;  // kept by ResetHost, as the sinks are
};

HostState& State();
void RecordCall(int entry, const std::string& text);
// Applies a key event to the simulated state, as the simulator would.
void ApplyKeyEvent(uint32_t id, uint32_t value);
void DeliverKeyEvent(uint32_t id, uint32_t value);
// Tells SimConnect clients, through the sink, of a system event.
void TellSystemEvent(const char* name, uint32_t data);
int FindVar(const std::string& name);  // index, or -1
int AddVar(const std::string& name, double value);  // a new variable's index
// The module registered, checked or read the variable (by name, its id or
// calculator code): a panel's write to it reaches the module.
void MarkUsedByModule(const std::string& name);
void MarkUsedByModule(int index);
bool RunCalculatorCode(const char* code, double* floatResult, SINT32* intResult);
void CaptureModuleImports(HMODULE module, TimerMode mode);
// A token variable's current value (only the simulation time is simulated).
double TokenValue(UINT32 id);
// Calls every needle's value callback in the element tree, as at each update.
void CallNeedles(PELEMENT_HEADER head);

}  // namespace panelhost
