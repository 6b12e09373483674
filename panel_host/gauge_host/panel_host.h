// panelhost's gauge host, the bottom room of the stand-in simulator: it loads
// a gauge module as the panel system does, serves the host function table,
// drives frames, and records what the module does (variables, calls, key
// events, message boxes, timers). One host per process; the tests and the
// panelhost program both use it.
//
// This header is what gauge_host/ declares for the rooms above it and for the
// tests: the function table, named and token variables, calculator code, key
// events, the module loader and its frames, message-box, timer and wait
// capture. Its own files share host_internal.h besides. The rooms above, each
// including only from those below it (panel_host/CMakeLists.txt):
//   simconnect/   simconnect_server.h: the SimConnect server side (calls,
//                 messages, the simulated aircraft's events and data);
//                 standin/ the SimConnect.dll that modules load
//   render/       sound_render.h: every buffer mixed on the run's clock;
//                 render_monitor.h its feed to a real device; DirectSound's rules
//   directsound/  fake_dsound.h: the recording, fault-injecting DirectSound
//   cli/          the panelhost program: run, check, scenarios, the report
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "../../host_sdk/gauge_sdk.h"

namespace panelhost {

// [SECTION] Host state -------------------------------------------------------

// Clears every variable, record, handler and simulated value.
void ResetHost();
PANELS* FunctionTable();

// One record per function-table call the module made, in order.
struct CallRecord {
    int entry;          // PanelsEntry index
    std::string text;   // the arguments, as text
};
const std::vector<CallRecord>& Calls();
void ClearCalls();
// The module's calls of the function table since ResetHost, recorded or not.
size_t CallCount();
size_t CountCalls(int entry);
// printf-style text of at most 1023 characters, for the records of calls
// (the SimConnect server's records are written the same way).
std::string FormatText(const char* format, ...);

// [SECTION] Named (panel) variables -------------------------------------------

ID VarId(const std::string& name);  // -1 when there is no such variable
bool HasVar(const std::string& name);
double GetVar(const std::string& name);  // 0 when there is no such variable
void SetVar(const std::string& name, double value);  // as a panel gauge writes: creates it
std::vector<std::string> VarNames();  // in order of creation
// Whether the module registered, checked or read a variable of that name
// (any letter case) since ResetHost: by its name, its identifier or in
// calculator code. A panel's write to one it never did reaches nothing.
bool UsedByModule(const std::string& name);
// Every value written to a variable through the set service, in order.
std::vector<double> VarWrites(const std::string& name);
void ClearVarWrites();
// A long run keeps what its files and page need, in memory that does not
// grow with its length: with false, the host records neither the module's
// calls of its functions nor every write of a variable, nor a needle's
// every call, until the next ResetHost (which keeps them all again).
void KeepHostRecords(bool keep);

// [SECTION] Simulated aircraft and simulator -----------------------------------

// A: variables by name without unit ("G FORCE", "FUEL TANK SELECTOR:1").
void SetSimVar(const std::string& name, double value);
double GetSimVar(const std::string& name);
bool HasSimVar(const std::string& name);

// Token variable 604 advances by this many seconds each frame while the
// simulation runs and stands still while it is paused.
void SetSimPaused(bool paused);
bool SimPausedNow();
void SetSimTime(double seconds);
double SimTime();
void SetFrameSeconds(double seconds);

// Simulator sound switch, as the sound key events leave it.
bool SimSoundOn();

// [SECTION] The simulator's own switches, told both ways ----------------------------

// Where the simulator tells its SimConnect clients of a system event: the
// SimConnect stand-in sets it in simconnect::Reset(), as it sets the frame's
// message delivery; ResetHost() keeps it. None: nobody is told.
typedef void (*SystemEventSink)(const char* name, uint32_t data);
void SetSystemEventSink(SystemEventSink sink);

// The simulation pauses or resumes, as its pause key or menu does: the
// clock stops or runs, and SimConnect clients get "Pause" with 1 or 0.
void PauseSimulation(bool paused);

// A system event the simulator sends, with what the simulator does: "Sound"
// is its sound switch (on when bit 0 of data is set), performed as the sound
// keys perform it (KEY_SOUND_ON or KEY_SOUND_OFF, see RaiseKeyEvent); "Pause"
// is PauseSimulation(data != 0); any other goes to SimConnect clients as it is.
void SendSimulatorEvent(const std::string& name, uint32_t data);

// [SECTION] Token variables ------------------------------------------------------

// Look-ups of a record that initialize_var had not seen first.
size_t UninitialisedLookups();

// [SECTION] Elements and mouse areas ------------------------------------------------

// One call of a needle's value callback, made at every update as the
// simulator does; sourceVar is the needle's token variable number (0: none).
struct NeedleCallRecord {
    const ELEMENT_NEEDLE* needle;
    UINT32 sourceVar;
    double value;
};
const std::vector<NeedleCallRecord>& NeedleCalls();

// A gauge's mouse-area list as the simulator walks it: records read with the
// SDK's stride up to and including the end-of-list record.
struct MouseAreaList {
    bool valid = false;        // it holds its closing records
    std::string problem;       // why not, when not
    std::vector<MOUSERECT> records;
};
// Null list: valid and empty. At most MOUSE_LIST_LIMIT records are read.
enum { MOUSE_LIST_LIMIT = 256 };
MouseAreaList ReadMouseAreas(const MOUSERECT* list);

// [SECTION] Key events -----------------------------------------------------------

struct KeyEventRecord {
    uint32_t id;
    uint32_t value;
};
const std::vector<KeyEventRecord>& KeyEvents();  // every key event, module's and simulator's
void ClearKeyEvents();
// A key event as the simulator raises it (the user pressed a key): applied to
// the simulated state and delivered to every registered handler. A sound key
// (KEY_SOUND_TOGGLE, _SET, _ON, _OFF), raised so or by a gauge's
// trigger_key_event, also sends SimConnect clients "Sound" with the new
// state (1 or 0), as the simulator does, whether the state changed or not.
void RaiseKeyEvent(uint32_t id, uint32_t value);
int KeyHandlerCount();

// [SECTION] Message boxes ----------------------------------------------------------

struct MessageBoxRecord {
    std::string caption;
    std::string text;
    UINT flags;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
void ClearMessageBoxes();
// Inside each captured box, fire the module's timer this many times, as the
// modal loop of a real box would dispatch it.
void SetTimerFiresInBox(int count);
// Called inside each captured box once it is recorded, on the thread that
// opened it: the box stays open (the module waits in it, as under a real
// box) until the call returns. The studio waits there for the box's OK on
// its page. None: every box is answered at once. ResetHost keeps it.
typedef void (*BoxWait)(const MessageBoxRecord& box);
void SetBoxWait(BoxWait wait);
// The most boxes that were open at once since ResetHost: 2 means a box was
// opened from inside another's modal loop.
int MostBoxesOpenAtOnce();
// Captures the boxes of any module's code, such as a test program that links
// a module's sources; false when the module does not import MessageBoxA.
bool CaptureMessageBoxes(HMODULE module);

// [SECTION] Waits -------------------------------------------------------------------

// Replaces the module's import of kernel32 Sleep: every wait is recorded and
// not slept (the thread only yields). False when it does not import Sleep.
bool RecordSleeps(HMODULE module);
const std::vector<DWORD>& Sleeps();  // milliseconds asked for, in order
void ClearSleeps();
size_t CountSleeps(DWORD milliseconds);

// [SECTION] Process resources -------------------------------------------------------

// Handles open in this process, counted by asking the system about every
// handle value in turn (Wine 8 answers GetProcessHandleCount with 0).
size_t OpenHandleCount();
// The process's committed private memory (PagefileUsage), in bytes.
size_t PagefileBytes();

// [SECTION] Timers ------------------------------------------------------------------

enum class TimerMode {
    Real,       // SetTimer for real, fired from the message loop (and counted)
    HostClock,  // SetTimer/KillTimer captured; FireTimer fires the procedure
};

struct TimerRecord {
    UINT_PTR id;
    UINT intervalMs;
    TIMERPROC proc;
    bool alive;
    unsigned fires = 0;  // times its procedure ran (from the message loop or FireTimer)
};
const std::vector<TimerRecord>& Timers();  // every timer the module started
bool TimerAlive();
unsigned TimerFires();  // of every timer since ResetHost
// Fires the module's live timer (host clock); false when none is alive.
bool FireTimer();

// [SECTION] Frames -------------------------------------------------------------------

// Called once per frame after the message pump, before the module's update:
// the SimConnect stand-in delivers its due messages here.
typedef void (*FramePhase)();
void SetMessageDeliveryPhase(FramePhase phase);
void PumpMessages();
// The wall clock in milliseconds (QueryPerformanceCounter), for pacing and measuring.
double WallClockMs();

// [SECTION] The host program's version (host_version.cpp) ---------------------------

// The module reads the simulator's version from the version block of the
// program that loaded it; panelhost stands in for any version with a copy of
// itself that carries that version's block.

// "A.B.C.D", four numbers of 0 to 65535 (leading zeros allowed), into parts.
bool ParseVersion(const std::string& text, uint16_t parts[4]);
std::string VersionText(const uint16_t parts[4]);  // "a.b.c.d", without leading zeros
// The file version of a program, "a.b.c.d"; empty when it carries none.
std::string ProgramVersion(const std::string& path);
// Makes the program file at `path` (a copy: a running program cannot be
// written) carry a version block of `version` (file and product version, and
// its FileVersion text) in place of its own. False, and why in `error`, when
// the version does not parse or the file cannot be written.
bool StampProgramVersion(const std::string& path, const std::string& version, std::string* error);

// [SECTION] Main window ---------------------------------------------------------------

HWND EnsureMainWindow();  // class "FS98MAIN"

// [SECTION] Loaded module ---------------------------------------------------------------

// Replaces the loaded module's import of dll!function; returns the previous
// address, or null when the module does not import it.
void* PatchImport(HMODULE module, const char* dll, const char* function, void* replacement);
// keyByKey: the module's GetPrivateProfileSectionA answers that no section
// fits, so that a module reading its configuration by sections reads it key
// by key; false puts the real one back. False when the module does not
// import it.
bool ReadKeyByKey(HMODULE module, bool keyByKey);

class GaugeModule {
public:
    ~GaugeModule();
    // Loads the library, writes the function table into its ImportTable and
    // captures its message boxes (and its timers, with TimerMode::HostClock).
    bool Load(const std::string& path, TimerMode mode);
    void Unload();
    bool Loaded() const { return module_ != nullptr; }
    HMODULE Handle() const { return module_; }
    const std::string& LoadError() const { return error_; }
    // The system's code of the library's failed load; 0: it loaded, or failed after.
    unsigned long LoadErrorCode() const { return loadCode_; }

    GAUGESLINKAGE* Linkage() const { return linkage_; }
    MODULE_IMPORT* Imports() const { return imports_; }
    GAUGEHDR* Gauge() const;  // the selected gauge; the first one unless another is selected
    // Selects the module's gauge of that name (as a panel line names it);
    // false when the module has none of that name.
    bool SelectGauge(const std::string& name);

    // The gauge's parameter text as the panel configuration gives it; null
    // leaves the field empty.
    void SetParameters(const char* parameters);

    void Start();  // module start routine
    void Stop();   // module stop routine
    // Query (service 1), install (3), initialise (5), connect to window (14).
    // A gauge whose mouse-area list lacks its closing records is refused
    // (false, LoadError says why) before any of its routines runs.
    bool Install();
    const MouseAreaList& MouseAreas() const { return mouseAreas_; }
    void Service(SINT32 service, GAUGEHDR* gauge);
    void Service(SINT32 service) { Service(service, Gauge()); }
    // Service 6, the update routine, then every needle's value callback.
    void Update();
    void Kill();     // kill routine
    // One frame: pump messages, deliver SimConnect messages, advance the
    // simulation clock (unless paused), service 6 and update.
    void Frame();

private:
    HMODULE module_ = nullptr;
    GAUGESLINKAGE* linkage_ = nullptr;
    MODULE_IMPORT* imports_ = nullptr;
    std::string parameters_;
    bool hasParameters_ = false;
    int gaugeIndex_ = 0;
    std::string error_;
    unsigned long loadCode_ = 0;
    MouseAreaList mouseAreas_;
};

}  // namespace panelhost
