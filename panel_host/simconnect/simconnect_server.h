// The host side of the SimConnect stand-in: the simulator end of every
// connection a module opens through our SimConnect.dll. It records each call,
// fails chosen calls, queues the simulator's messages and delivers them to the
// module's dispatch procedure on the main thread between frames, routes
// simulator events through the clients' notification groups, and serves
// SimObject data from the host's simulated A: variables. One server per
// process; its state is cleared by Reset().
//
// How a module reaches it: the module loads SimConnect.dll (panel_host/
// simconnect/standin), whose exports pass every call to this server through a
// table published in the process's environment variable
// KX4_SIMCONNECT_SERVER (see standin/simconnect_bridge.h). Where the DLL
// comes from is the module's business, as in a real installation:
//   * 64-bit: SimConnect.dll beside the module (build/x86_64/bin holds one
//     beside Tarnwing.dll), else by the normal search; a test copies the
//     module into a folder of its own to load it without one or beside
//     another. panelhost's programs serve the stand-in beside them for any
//     load of SimConnect.dll (ServeStandInLibrary()), whatever lies beside
//     the module or on the search path;
//   * 32-bit: the side-by-side assembly its manifest names. panelhost's
//     programs serve the stand-in as that assembly (ServeStandInAssembly()),
//     on any machine and whatever is installed; the tests of the binding
//     itself find the assembly that tools/install_simconnect.sh puts into the
//     Wine prefix (./run does it); HideSimConnectAssembly() makes a loaded
//     module see the assembly as not installed.
// HideSimConnect() makes a loaded module of either width find no SimConnect.
// Without a server (Reset() never called in the process) every call fails
// with E_FAIL, as SimConnect does when no simulator runs.
//
// Typical use in a test:
//   panelhost::ResetHost(); panelhost::simconnect::Reset();
//   module.Load(...); module.Start(); module.Frame();   // open message arrives
//   simconnect::SendSystemEvent("Pause", 1); module.Frame();
//   EXPECT_EQ(..., simconnect::CallsOf("SimConnect_SubscribeToSystemEvent")[0].args);
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "../../host_sdk/simconnect_api.h"

namespace panelhost {
namespace simconnect {

// [SECTION] Server ---------------------------------------------------------------

// Publishes the server (first call), makes it the frame's message-delivery
// phase (panelhost::SetMessageDeliveryPhase) and where the simulator's own
// switches are told (panelhost::SetSystemEventSink: its pause, its sound
// keys), and clears every connection, record, failure and queued message.
// Call it after panelhost::ResetHost().
void Reset();

// [SECTION] Record of calls --------------------------------------------------------

// One record per call that reached the server, in order. `args` holds the
// arguments after the handle, separated by ", ": numbers in decimal (DWORDs
// unsigned, the configuration index of Open signed), texts in double quotes
// (null: null), pointers in hex (0 when null), floats as %g, and the data of
// SimConnect_SetDataOnSimObject as its 64-bit floats in braces when the unit
// size is 8 ("{20.5}"), else as hex bytes ("{01 02 03 04}"). For example:
//   SimConnect_Open                 "C:\\x\\Tarnwing.dll", 0, 0, 0, -1
//   SimConnect_MapClientEventToSimEvent   0, "ENGINE_AUTO_START"
//   SimConnect_SetDataOnSimObject   0, 0, 0, 0, 8, {20.5}
//   SimConnect_TransmitClientEvent  0, 0, 7, 1900000000, 16
struct Call {
    std::string function;    // the exported name, "SimConnect_Open" ...
    std::string args;
    HRESULT result;
    uintptr_t connection;    // the handle the call named; Open: the one it produced (0: none)
    size_t hostCallsBefore;  // panelhost::Calls().size() at the call: orders it among the
                             // module's function-table calls
};
const std::vector<Call>& Calls();
std::vector<Call> CallsOf(const std::string& function);
size_t CountCalls(const std::string& function);
void ClearCalls();

// [SECTION] Chosen failures ----------------------------------------------------------

// The next `times` calls of `function` (-1: every call) return `result`
// without any effect; a failing SimConnect_Open writes a null handle. A call
// naming no open connection returns E_HANDLE on its own.
void FailCall(const std::string& function, HRESULT result, int times = -1);
void ClearFailures();

// [SECTION] Connections ---------------------------------------------------------------

struct ConnectionInfo {
    uintptr_t handle;
    std::string clientName;  // the name passed to SimConnect_Open
    bool open;
    bool dispatchRegistered;  // SimConnect_CallDispatch handed over a procedure
    size_t pendingMessages;
};
std::vector<ConnectionInfo> Connections();  // every connection of this server, in order of opening
int OpenConnectionCount();

// [SECTION] Messages ---------------------------------------------------------------------

// Delivers what is due to every open connection with a dispatch procedure:
// first the data of its data requests (sampled now), then every message that
// was queued before this call, in order. Messages queued while it runs (the
// answers to calls a procedure makes) wait for the next delivery. This is the
// frame's delivery phase; a test may also call it between frames.
void DeliverMessages();

// A successful SimConnect_Open queues the open message (dwID 2); calls that
// the simulator rejects after accepting them queue an exception message
// (dwID 1): an unknown data definition or client event, an unsupported data
// type or object, data of the wrong size.

// A system event ("Pause", "Sound", "View", "SimStart", "SimStop", ...) with
// its data, queued to every subscriber as an event message (dwID 4,
// uGroupID 0xFFFFFFFF, uEventID = the subscriber's client event id).
void SendSystemEvent(const std::string& name, DWORD data);
// The quit message (dwID 3), to every open connection.
void SendQuit();
// The simulator quits, as it does when it closes: the quit message to every
// open connection, each of which ends once the message is delivered (its
// later calls name no open connection, E_HANDLE, and nothing more reaches it).
void QuitSimulator();
// Raw bytes delivered as they are, with `sizeBytes` as the size argument
// (may be less than a record needs: for size checks), to every open connection.
void QueueMessage(const void* bytes, DWORD sizeBytes);
// All `storedBytes` delivered, but `sizeBytes` (fewer) as the size argument:
// a message that says it ends before fields that lie in memory behind it, so
// that a module reading past the size is seen to do so.
void QueueMessage(const void* bytes, DWORD storedBytes, DWORD sizeBytes);
// `sizeBytes` bytes delivered so that they end at the last byte of a readable
// page with an inaccessible page after it: any read past the size the
// message gives faults (0 bytes: the pointer is at the inaccessible page).
void QueueMessageAtPageEnd(const void* bytes, DWORD sizeBytes);
// What SimConnect_RequestSystemState answers for a state name (dwID 15:
// request id, integer, float, text of 260 bytes); unknown names answer 0, 0, "".
void SetSystemState(const std::string& name, DWORD integer, float value, const std::string& text);

// [SECTION] Simulator events -----------------------------------------------------------

// The user does what raises a simulator event ("ENGINE_AUTO_START": the
// engine auto-start key). The event goes through the notification groups of
// every open connection that mapped a client event to it and set the group's
// priority, from the highest priority (lowest number) down: each such group
// gets an event message (uGroupID = group, uEventID = client event). A group
// at SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE or below that holds the event
// as maskable masks it: the event goes no further and the simulator does not
// act. Otherwise the simulator performs it. SimConnect_TransmitClientEvent
// sends an event on the same way, starting at the given priority (flag
// SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY: groups at that priority and
// below) or below the given group of the sender.
void RaiseSimEvent(const std::string& name, DWORD data);

struct SimEventRecord {
    std::string name;
    DWORD data;
    bool performed;          // false: masked (held back) by a group
    uintptr_t heldBy;        // the connection whose group masked it (0: none)
    DWORD heldByGroup;
    size_t hostCallsBefore;  // panelhost::Calls().size() when it was raised or sent on
};
// Every routing of a simulator event, raised by the user or sent on, in order.
const std::vector<SimEventRecord>& SimEvents();
// The simulator's part in a performed event: "ENGINE_AUTO_START" sets the
// A: variable "GENERAL ENG COMBUSTION:1" to 1.
size_t PerformedCount(const std::string& name);

// [SECTION] SimObject data ----------------------------------------------------------------

// Data definitions read and write the user aircraft's A: variables of the
// host (panelhost::SetSimVar / GetSimVar) by datum name ("ELECTRICAL BATTERY
// VOLTAGE"); units are recorded, not converted. Supported types: INT32 (1),
// INT64 (2), FLOAT32 (3), FLOAT64 (4). A request with period ONCE (1) sends at
// the next delivery; VISUAL_FRAME (2), SIM_FRAME (3) and longer periods at
// every delivery; with SIMCONNECT_DATA_REQUEST_FLAG_CHANGED only when the
// data differ from what was last sent to that request. NEVER (0) ends it.
// SimConnect_SetDataOnSimObject writes the variables.

// [SECTION] What a module's binding finds (module_binding.cpp) -------------------------

// Makes the loaded module's side-by-side binding find the stand-in
// SimConnect.dll beside this program, through the module's own code: its
// imports of CreateActCtxA/W answer a description whose manifest (a resource
// of the named file or module, or a manifest file) depends on the assembly
// Microsoft.FlightSimulator.SimConnect, x86, token 67c7c14424d61b5b, of any
// version, with a context made from the stand-in's own manifest, which lists
// SimConnect.dll in the stand-in's folder and depends on no assembly: the
// module's LoadLibraryA("SimConnect.dll") under it loads the stand-in, and a
// SimConnect installed in the system is never looked at. Every other
// description goes to Windows as it is. Without the stand-in beside the
// program the answer is ERROR_SXS_CANT_GEN_ACTCTX, as for a missing assembly.
// Nothing is installed. False when the module imports neither call.
bool ServeStandInAssembly(HMODULE module);

// Makes the loaded module's loads of SimConnect.dll find the stand-in beside
// this program: its imports of LoadLibraryA/W and LoadLibraryExA/W load that
// file, with the module's flags, for any path whose file is SimConnect.dll
// (any letter case; "SimConnect" alone, to which Windows adds ".dll"), so a
// SimConnect.dll beside the module or on the system's search path is never
// loaded. Every other library goes to Windows as it is. Without the stand-in
// beside the program the load fails as Windows fails it for a missing file.
// False when the module imports none of them.
bool ServeStandInLibrary(HMODULE module);

// What panelhost's programs apply to a module they run with SimConnect: its
// own binding, of either width, finds the stand-in. ServeStandInAssembly()
// for the 32-bit module's side-by-side binding, whose load inside the served
// context needs nothing more; on 64-bit, where modules load SimConnect.dll by
// path or name, also ServeStandInLibrary(). False when nothing was replaced.
bool ServeStandIn(HMODULE module);

// Makes the loaded module see the SimConnect assembly as not installed: its
// imports of CreateActCtxA/W fail with ERROR_SXS_CANT_GEN_ACTCTX (14001), as
// Windows answers for a manifest whose dependent assembly is missing. False
// when the module imports neither.
bool HideSimConnectAssembly(HMODULE module);

// Makes the loaded module find no SimConnect, whichever way it looks: the
// assembly as above, and its imports of LoadLibraryA/W and LoadLibraryExA/W
// fail with ERROR_MOD_NOT_FOUND (126) for any path that names SimConnect.dll
// as above, as where none is installed. False when the module imports none
// of them.
bool HideSimConnect(HMODULE module);

}  // namespace simconnect
}  // namespace panelhost
