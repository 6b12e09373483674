// The SimConnect server: its publication to the stand-in DLL, the record of
// calls and chosen failures, connections with their message queues and the
// delivery between frames, and the entry points the DLL forwards to.
// Owns the server state (one per process).
#include <stdarg.h>  // va_list
#include <stdio.h>   // snprintf, vsnprintf
#include <string.h>

#include "../gauge_host/panel_host.h"
#include "simconnect_internal.h"
#include "standin/simconnect_bridge.h"

namespace panelhost {
namespace simconnect {

// [SECTION] State and helpers

ServerState& Server() {
    // Built on first use and kept until the process ends. Reset assigns a fresh value to this same
    // object, so a reference taken from Server() stays valid across it, while pointers to
    // connections do not.
    static ServerState state;
    return state;
}

Connection* FindConnection(uintptr_t handle) {
    for (auto& c : Server().connections) {
        // Closed connections stay in the list so that Connections() can still report them. The
        // open test is what makes a handle stop working after ScClose or a delivered quit.
        if (c->handle == handle && c->open) return c.get();
    }
    return nullptr;
}

bool SameName(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

static std::string Quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }
static std::string Pointer(const void* p) { return p ? FormatText("%p", p) : "0"; }

// `body` is the part after the header, and the size written into the header counts both. The 12
// bytes of an exception's three fields behind the 12-byte header give a message of 24 bytes. The
// body is copied, so the caller's record may go out of scope.
void QueueRecord(Connection* c, DWORD id, const void* body, size_t bodyBytes) {
    Message m;
    m.sizeBytes = static_cast<DWORD>(sizeof(SIMCONNECT_RECV) + bodyBytes);
    m.bytes.resize(m.sizeBytes);
    SIMCONNECT_RECV header = {m.sizeBytes, RECV_VERSION, id};
    memcpy(m.bytes.data(), &header, sizeof(header));
    // A quit has no body and passes null here, which memcpy must not be given even for zero bytes.
    if (bodyBytes > 0) memcpy(m.bytes.data() + sizeof(header), body, bodyBytes);
    c->queue.push_back(std::move(m));
}

// Body of a record after its header.
template <typename Record>
static void QueueWhole(Connection* c, DWORD id, const Record& record) {
    // Record must begin with a SIMCONNECT_RECV. Its own header is skipped, so callers leave it
    // zero and QueueRecord writes the real one.
    QueueRecord(c, id, reinterpret_cast<const uint8_t*>(&record) + sizeof(SIMCONNECT_RECV),
                sizeof(Record) - sizeof(SIMCONNECT_RECV));
}

void QueueException(Connection* c, DWORD exception, DWORD index) {
    RecvException record = {};
    record.exception = exception;
    // The entry points record their call before they can raise an exception, so the record's
    // length is the current call's place counted from 1: an error in the third recorded call
    // carries 3. The exception must therefore be queued while that call is still the latest.
    // ClearCalls starts the count again.
    record.sendId = static_cast<DWORD>(Server().calls.size());
    record.index = index;
    QueueWhole(c, SIMCONNECT_RECV_ID_EXCEPTION, record);
}

void QueueEvent(Connection* c, DWORD group, DWORD clientEvent, DWORD data) {
    SIMCONNECT_RECV_EVENT record = {};
    record.uGroupID = group;
    record.uEventID = clientEvent;
    record.dwData = data;
    QueueWhole(c, SIMCONNECT_RECV_ID_EVENT, record);
}

// [SECTION] Recording a call

// Records the call and decides whether it goes ahead: a chosen failure or a
// handle of no open connection ends it with *result. The record's result is
// settled by Finish.
static Connection* Enter(const char* function, HANDLE handle, const std::string& args, HRESULT* result) {
    // A null return means the call is over: its result is already in both *result and the record,
    // and the caller returns it without Finish. Otherwise the caller must end with Finish.
    ServerState& s = Server();
    uintptr_t h = reinterpret_cast<uintptr_t>(handle);
    // Recorded before any check, so refused calls appear too. The last field is the length of
    // panelhost's own record at this moment, which places this call among the entries there.
    s.calls.push_back({function, args, S_OK, h, panelhost::Calls().size()});
    // The first entry that matches and is not used up decides. Used-up entries stay in the list
    // with a count of 0 and are passed over; a negative count is not lowered and so does not run
    // out.
    for (Failure& f : s.failures) {
        if (f.function != function || f.times == 0) continue;
        if (f.times > 0) --f.times;
        *result = s.calls.back().result = f.result;
        return nullptr;
    }
    // Looked up after the failures, so a chosen failure applies even to a handle that names no
    // open connection.
    Connection* c = FindConnection(h);
    if (c == nullptr) *result = s.calls.back().result = E_HANDLE;
    return c;
}

// Settles the latest record, which is the caller's own as long as nothing between Enter and here
// records another call. That is one reason client procedures must not run inside an entry point.
static HRESULT Finish(HRESULT result) {
    Server().calls.back().result = result;
    return result;
}

// [SECTION] Entry points: connection and system events

static HRESULT __stdcall ScOpen(HANDLE* handle, LPCSTR name, HWND window, DWORD userEvent, HANDLE eventHandle,
                                DWORD configIndex) {
    ServerState& s = Server();
    std::string args = FormatText("%s, %s, %lu, %s, %ld", Quoted(name).c_str(), Pointer(window).c_str(), userEvent,
                            Pointer(eventHandle).c_str(), static_cast<long>(configIndex));
    // Enter is not used because there is no handle to look up yet. The connection is recorded as 0
    // and filled in below once one exists, so a failed open keeps the 0.
    s.calls.push_back({"SimConnect_Open", args, S_OK, 0, panelhost::Calls().size()});
    if (handle == nullptr) return Finish(E_POINTER);
    *handle = nullptr;
    // The same choice as in Enter, made before a connection exists: a failed open leaves the
    // caller's handle null, adds nothing to the list and uses up no handle number.
    for (Failure& f : s.failures) {
        if (f.function != "SimConnect_Open" || f.times == 0) continue;
        if (f.times > 0) --f.times;
        return Finish(f.result);
    }
    auto c = std::make_unique<Connection>();
    // A counter instead of an address: the first handle is 0x5C001, the next 0x5C002. A closed
    // connection's number is not given out again until Reset restarts the count, so a stale handle
    // cannot reach a newer connection.
    c->handle = 0x5C000 + ++s.handlesMade;
    c->clientName = name ? name : "";
    c->open = true;
    c->proc = nullptr;
    c->context = nullptr;
    RecvOpen open = {};
    lstrcpynA(open.applicationName, "panelhost", sizeof(open.applicationName));
    open.applicationVersion[0] = 10;
    open.applicationVersion[2] = 61259;
    open.simConnectVersion[0] = 10;
    open.simConnectVersion[2] = 61259;
    // Queued before the client has its handle, so this is the connection's first message. It waits
    // in the queue until ScCallDispatch has named a procedure.
    QueueWhole(c.get(), SIMCONNECT_RECV_ID_OPEN, open);
    *handle = reinterpret_cast<HANDLE>(c->handle);
    s.calls.back().connection = c->handle;
    // Empties `c`, so the handle has to be read from it before this line. The list owns
    // connections through pointers, so a Connection keeps its address when the list grows, which
    // DeliverMessages relies on.
    s.connections.push_back(std::move(c));
    return Finish(S_OK);
}

static HRESULT __stdcall ScClose(HANDLE handle) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_Close", handle, "", &r);
    if (c == nullptr) return r;
    // Marked closed, not erased: a client may close from inside its procedure, while
    // DeliverMessages still holds this connection. The cleared flag and the emptied queue end its
    // loop.
    c->open = false;
    c->proc = nullptr;
    c->queue.clear();
    return Finish(S_OK);
}

static HRESULT __stdcall ScCallDispatch(HANDLE handle, DispatchProc proc, void* context) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_CallDispatch", handle,
                          FormatText("%s, %s", Pointer(reinterpret_cast<void*>(proc)).c_str(), Pointer(context).c_str()), &r);
    if (c == nullptr) return r;
    // A refused null leaves the procedure and context of an earlier call in place.
    if (proc == nullptr) return Finish(E_POINTER);
    // The simulator calls the procedure between frames (DeliverMessages),
    // never inside this call.
    c->proc = proc;
    // Handed back unchanged with the messages delivered from now on. A connection has one
    // procedure, so a later call replaces both values.
    c->context = context;
    return Finish(S_OK);
}

static HRESULT __stdcall ScSubscribeToSystemEvent(HANDLE handle, SIMCONNECT_CLIENT_EVENT_ID eventId, const char* name) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_SubscribeToSystemEvent", handle, FormatText("%lu, %s", eventId, Quoted(name).c_str()), &r);
    if (c == nullptr) return r;
    if (name == nullptr) return Finish(E_POINTER);
    // Keyed by the client's event id: subscribing again under the same id replaces the name, while
    // one name under two ids brings two messages. The name is not checked; an unknown one is
    // accepted and simply matches no event sent.
    c->subscriptions[eventId] = name;
    return Finish(S_OK);
}

static HRESULT __stdcall ScUnsubscribeFromSystemEvent(HANDLE handle, SIMCONNECT_CLIENT_EVENT_ID eventId) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_UnsubscribeFromSystemEvent", handle, FormatText("%lu", eventId), &r);
    if (c == nullptr) return r;
    // The call itself still succeeds. As in the other entry points that queue an exception, the
    // client learns of the error from a message in a later delivery.
    if (c->subscriptions.erase(eventId) == 0) QueueException(c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 1);
    return Finish(S_OK);
}

static HRESULT __stdcall ScRequestSystemState(HANDLE handle, SIMCONNECT_DATA_REQUEST_ID requestId, const char* state) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_RequestSystemState", handle, FormatText("%lu, %s", requestId, Quoted(state).c_str()), &r);
    if (c == nullptr) return r;
    if (state == nullptr) return Finish(E_POINTER);
    RecvSystemState record = {};
    record.requestId = requestId;
    // A state nobody has set is still answered, with zeros and an empty text. The values are
    // copied now, so a SetSystemState made before the delivery does not change this answer.
    for (const auto& entry : Server().systemStates) {
        if (!SameName(entry.first, state)) continue;
        record.integer = entry.second.integer;
        record.value = entry.second.value;
        lstrcpynA(record.text, entry.second.text.c_str(), sizeof(record.text));
    }
    QueueWhole(c, SIMCONNECT_RECV_ID_SYSTEM_STATE, record);
    return Finish(S_OK);
}

// [SECTION] Entry points: client events and groups

static NotificationGroup* Group(Connection* c, DWORD id, bool create) {
    // The pointer returned points into the connection's vector, so it must be used before another
    // group is added, which may move them all.
    for (NotificationGroup& g : c->groups) {
        if (g.id == id) return &g;
    }
    if (!create) return nullptr;
    // A new group has no priority yet, and Listeners passes it over until
    // ScSetNotificationGroupPriority sets one. Events can be added before or after that.
    c->groups.push_back({id, false, 0, 0, {}});
    return &c->groups.back();
}

static HRESULT __stdcall ScMapClientEventToSimEvent(HANDLE handle, SIMCONNECT_CLIENT_EVENT_ID eventId, const char* name) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_MapClientEventToSimEvent", handle, FormatText("%lu, %s", eventId, Quoted(name).c_str()), &r);
    if (c == nullptr) return r;
    // Mapping the same id again replaces its name. Groups hold the id and Listeners looks the name
    // up when an event is routed, so the change also reaches groups the event is already in.
    c->mappedEvents[eventId] = name ? name : "";  // no name: a private event of the client
    return Finish(S_OK);
}

static HRESULT __stdcall ScAddClientEventToNotificationGroup(HANDLE handle, SIMCONNECT_NOTIFICATION_GROUP_ID groupId,
                                                             SIMCONNECT_CLIENT_EVENT_ID eventId, BOOL maskable) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_AddClientEventToNotificationGroup", handle,
                          FormatText("%lu, %lu, %d", groupId, eventId, static_cast<int>(maskable)), &r);
    if (c == nullptr) return r;
    // Duplicates are kept: an event added twice is heard twice, unless the first entry masks it.
    Group(c, groupId, true)->events.push_back({eventId, maskable != FALSE});
    return Finish(S_OK);
}

static HRESULT __stdcall ScSetNotificationGroupPriority(HANDLE handle, SIMCONNECT_NOTIFICATION_GROUP_ID groupId,
                                                        DWORD priority) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_SetNotificationGroupPriority", handle, FormatText("%lu, %lu", groupId, priority), &r);
    if (c == nullptr) return r;
    NotificationGroup* g = Group(c, groupId, true);
    g->prioritySet = true;
    g->priority = priority;
    // The counter is shared by all connections, so groups of equal priority are ordered across
    // clients too. Setting a priority again takes a new number and moves the group behind its
    // equals, even if the value is unchanged.
    g->priorityOrder = ++Server().prioritiesSet;
    return Finish(S_OK);
}

static HRESULT __stdcall ScTransmitClientEvent(HANDLE handle, SIMCONNECT_OBJECT_ID objectId,
                                               SIMCONNECT_CLIENT_EVENT_ID eventId, DWORD data,
                                               SIMCONNECT_NOTIFICATION_GROUP_ID groupId, DWORD flags) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_TransmitClientEvent", handle,
                          FormatText("%lu, %lu, %lu, %lu, %lu", objectId, eventId, data, groupId, flags), &r);
    if (c == nullptr) return r;
    auto mapped = c->mappedEvents.find(eventId);
    if (mapped == c->mappedEvents.end()) {
        QueueException(c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 2);
        return Finish(S_OK);
    }
    std::string name = mapped->second;
    // With this flag groupId is itself the priority to start from, and groups at exactly that
    // priority hear the event. With groupId 1000, groups at 1000 and at higher numbers, which rank
    // lower, are reached.
    if (flags & SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY) {
        RouteSimEvent(name, data, groupId, true);
        return Finish(S_OK);
    }
    NotificationGroup* g = Group(c, groupId, false);
    // Without the flag the group supplies the starting priority, so it must exist and have one.
    // Passing false to Group keeps a mistaken id from creating a group.
    if (g == nullptr || !g->prioritySet) {
        QueueException(c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 4);
        return Finish(S_OK);
    }
    // Not inclusive: a sender whose group has priority 1000 reaches groups from 1001 on, so
    // neither its own group nor others at 1000 hear the event.
    RouteSimEvent(name, data, g->priority, false);
    return Finish(S_OK);
}

// [SECTION] Entry points: input events

static HRESULT __stdcall ScMapInputEventToClientEvent(HANDLE handle, SIMCONNECT_INPUT_GROUP_ID groupId,
                                                      const char* definition, SIMCONNECT_CLIENT_EVENT_ID downEvent,
                                                      DWORD downValue, SIMCONNECT_CLIENT_EVENT_ID upEvent,
                                                      DWORD upValue, BOOL maskable) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_MapInputEventToClientEvent", handle,
                          FormatText("%lu, %s, %lu, %lu, %lu, %lu, %d", groupId, Quoted(definition).c_str(), downEvent,
                               downValue, upEvent, upValue, static_cast<int>(maskable)),
                          &r);
    if (c == nullptr) return r;
    // Input is recorded only: the stand-in has no keyboard or joystick.
    c->inputGroups[groupId].definitions.push_back(definition ? definition : "");
    return Finish(S_OK);
}

static HRESULT __stdcall ScSetInputGroupPriority(HANDLE handle, SIMCONNECT_INPUT_GROUP_ID groupId, DWORD priority) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_SetInputGroupPriority", handle, FormatText("%lu, %lu", groupId, priority), &r);
    if (c == nullptr) return r;
    // Indexing creates a missing group with zeroed fields, so the three input calls may come in
    // any order.
    c->inputGroups[groupId].priority = priority;
    return Finish(S_OK);
}

static HRESULT __stdcall ScSetInputGroupState(HANDLE handle, SIMCONNECT_INPUT_GROUP_ID groupId, DWORD state) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_SetInputGroupState", handle, FormatText("%lu, %lu", groupId, state), &r);
    if (c == nullptr) return r;
    c->inputGroups[groupId].state = state;
    return Finish(S_OK);
}

// [SECTION] Entry points: SimObject data

static HRESULT __stdcall ScAddToDataDefinition(HANDLE handle, SIMCONNECT_DATA_DEFINITION_ID defineId,
                                               const char* datum, const char* units, DWORD type, float epsilon,
                                               DWORD datumId) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_AddToDataDefinition", handle,
                          FormatText("%lu, %s, %s, %lu, %g, %lu", defineId, Quoted(datum).c_str(), Quoted(units).c_str(),
                               type, static_cast<double>(epsilon), datumId),
                          &r);
    if (c == nullptr) return r;
    if (datum == nullptr) return Finish(E_POINTER);
    // An unsupported type adds nothing, so the definition keeps its earlier fields, and one that
    // had none still does not exist for later calls.
    if (DatumSizeBytes(type) == 0) {
        QueueException(c, SIMCONNECT_EXCEPTION_INVALID_DATA_TYPE, 5);
        return Finish(S_OK);
    }
    // Appended in call order. The total of the fields' sizes is what ScSetDataOnSimObject compares
    // with the client's unit size.
    c->definitions[defineId].push_back({datum, units ? units : "", type, epsilon});
    return Finish(S_OK);
}

static HRESULT __stdcall ScRequestDataOnSimObject(HANDLE handle, SIMCONNECT_DATA_REQUEST_ID requestId,
                                                  SIMCONNECT_DATA_DEFINITION_ID defineId, SIMCONNECT_OBJECT_ID objectId,
                                                  DWORD period, DWORD flags, DWORD origin, DWORD interval,
                                                  DWORD limit) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_RequestDataOnSimObject", handle,
                          FormatText("%lu, %lu, %lu, %lu, %lu, %lu, %lu, %lu", requestId, defineId, objectId, period, flags,
                               origin, interval, limit),
                          &r);
    if (c == nullptr) return r;
    // Asked with count because indexing would create an empty definition.
    if (c->definitions.count(defineId) == 0) {
        QueueException(c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 2);
        return Finish(S_OK);
    }
    if (objectId != SIMCONNECT_OBJECT_ID_USER) {
        QueueException(c, SIMCONNECT_EXCEPTION_INVALID_OBJECT_ID, 3);
        return Finish(S_OK);
    }
    std::vector<DataRequest>& requests = c->requests;
    // A request id has at most one entry, because the removal here comes before the push below.
    // Asking again therefore replaces the earlier request, and SIMCONNECT_PERIOD_NEVER only
    // removes it.
    for (size_t i = 0; i < requests.size(); ++i) {
        if (requests[i].requestId == requestId) requests.erase(requests.begin() + static_cast<long>(i));
    }
    // Starts as not sent and with no last values, even when it replaces a request that had been
    // served. No data is queued here; DeliverMessages calls SampleDataRequests before each round.
    if (period != SIMCONNECT_PERIOD_NEVER) requests.push_back({requestId, defineId, period, flags, false, {}});
    return Finish(S_OK);
}

// A plain sum with no padding between fields: sizes of 8, 4 and 8 bytes give 20, not the 24 a C
// struct with default alignment could take.
static size_t DefinitionSizeBytes(const std::vector<Datum>& definition) {
    size_t size = 0;
    for (const Datum& d : definition) size += DatumSizeBytes(d.type);
    return size;
}

static std::string DataText(const void* data, DWORD count, DWORD unitSize) {
    if (data == nullptr) return "null";
    // A count of 0 and a count of 1 both mean one element: with a unit size of 8 either gives 8
    // bytes and one number, while a count of 3 gives 24 bytes and three numbers.
    size_t total = static_cast<size_t>(count > 1 ? count : 1) * unitSize;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::string text = "{";
    // Eight-byte elements are shown as doubles whatever the definition says, since this text is
    // made before the definition is looked up.
    if (unitSize == 8) {
        for (size_t i = 0; i < total; i += 8) {
            double value = 0;
            // Copied because the client's data need not be aligned for a double.
            memcpy(&value, bytes + i, 8);
            text += (i ? ", " : "") + FormatText("%g", value);
        }
        return text + "}";
    }
    // Other sizes are shown as hex bytes, cut off after 64 without a mark.
    for (size_t i = 0; i < total && i < 64; ++i) text += (i ? " " : "") + FormatText("%02x", bytes[i]);
    return text + "}";
}

static HRESULT __stdcall ScSetDataOnSimObject(HANDLE handle, SIMCONNECT_DATA_DEFINITION_ID defineId,
                                              SIMCONNECT_OBJECT_ID objectId, DWORD flags, DWORD count, DWORD unitSize,
                                              void* data) {
    HRESULT r = S_OK;
    Connection* c = Enter("SimConnect_SetDataOnSimObject", handle,
                          FormatText("%lu, %lu, %lu, %lu, %lu, %s", defineId, objectId, flags, count, unitSize,
                               DataText(data, count, unitSize).c_str()),
                          &r);
    if (c == nullptr) return r;
    if (data == nullptr) return Finish(E_POINTER);
    auto definition = c->definitions.find(defineId);
    if (definition == c->definitions.end()) {
        QueueException(c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 2);
        return Finish(S_OK);
    }
    if (objectId != SIMCONNECT_OBJECT_ID_USER) {
        QueueException(c, SIMCONNECT_EXCEPTION_INVALID_OBJECT_ID, 3);
        return Finish(S_OK);
    }
    // One element per call, with 0 accepted as 1 just as in DataText. The unit size must equal the
    // definition's sum exactly, because WriteDefinition gets no length and relies on this test.
    if (count > 1 || unitSize != DefinitionSizeBytes(definition->second)) {
        QueueException(c, SIMCONNECT_EXCEPTION_SIZE_MISMATCH, 6);
        return Finish(S_OK);
    }
    WriteDefinition(definition->second, static_cast<const uint8_t*>(data));
    return Finish(S_OK);
}

// [SECTION] Publication

static const SimConnectBridge BridgeTable = {
    sizeof(SimConnectBridge),
    SIMCONNECT_BRIDGE_VERSION,
#define SERVER_ENTRY(name) Sc##name,
    SIMCONNECT_FUNCTIONS(SERVER_ENTRY)
#undef SERVER_ENTRY
};

// What the simulator's own switches (panelhost::PauseSimulation, the sound
// keys) tell SimConnect clients.
static void TellSubscribers(const char* name, uint32_t data) { SendSystemEvent(name, data); }

void Reset() {
    char value[64];
    // The text is the process id in decimal, a colon and the table's address in hex, such as
    // "4242:7ff612340000". Child processes inherit environment variables, and the address means
    // nothing there; the id shows which process it belongs to.
    snprintf(value, sizeof(value), "%lu:%llx", GetCurrentProcessId(),
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&BridgeTable)));
    SetEnvironmentVariableA(KX4_SIMCONNECT_SERVER_VARIABLE, value);
    // Destroys all connections and also drops records, failures and system states. It must not run
    // from inside a client's procedure, where DeliverMessages still holds a connection. Handle
    // numbers start over, so an old handle value may come to name a new connection.
    Server() = ServerState();
    SetMessageDeliveryPhase(DeliverMessages);
    SetSystemEventSink(TellSubscribers);
}

// [SECTION] Records, failures, connections

const std::vector<Call>& Calls() { return Server().calls; }

// Returns copies, so the result outlives ClearCalls. The name must match exactly, letter case
// included, in its full form such as "SimConnect_Open".
std::vector<Call> CallsOf(const std::string& function) {
    std::vector<Call> found;
    for (const Call& call : Server().calls) {
        if (call.function == function) found.push_back(call);
    }
    return found;
}

size_t CountCalls(const std::string& function) { return CallsOf(function).size(); }
void ClearCalls() { Server().calls.clear(); }

void FailCall(const std::string& function, HRESULT result, int times) {
    // Put in front so that the newest choice wins. If a failure with times -1 is followed by
    // another for the same function with times 2, the next two calls get the newer result and the
    // calls after that the older one.
    Server().failures.insert(Server().failures.begin(), {function, result, times});
}

void ClearFailures() { Server().failures.clear(); }

std::vector<ConnectionInfo> Connections() {
    std::vector<ConnectionInfo> list;
    for (const auto& c : Server().connections) {
        // Closed connections are listed too, with no procedure and an empty queue.
        list.push_back({c->handle, c->clientName, c->open, c->proc != nullptr, c->queue.size()});
    }
    return list;
}

int OpenConnectionCount() {
    int count = 0;
    for (const auto& c : Server().connections) count += c->open ? 1 : 0;
    return count;
}

// [SECTION] Messages

// Calls the procedure with the message's bytes ending at the last byte of a
// readable page, the page after it inaccessible: a read past the message's
// end faults at once instead of finding whatever lies behind it.
static void DeliverAtPageEnd(Connection* c, const Message& m) {
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    size_t page = system.dwPageSize;
    size_t bytes = m.bytes.size();
    // Rounds up to whole pages. With 4096-byte pages, 24 bytes need one page and start at offset
    // 4072; 5000 bytes need two and start at 3192.
    size_t readable = (bytes + page - 1) / page * page;
    // An empty message still gets a readable page, but its address is then the first byte of the
    // inaccessible one, so reading even one byte faults.
    if (readable == 0) readable = page;
    auto block = static_cast<uint8_t*>(VirtualAlloc(nullptr, readable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (block == nullptr) return;
    DWORD old = 0;
    VirtualProtect(block + readable, page, PAGE_NOACCESS, &old);
    uint8_t* at = block + readable - bytes;
    if (bytes != 0) memcpy(at, m.bytes.data(), bytes);
    // The end of the message is what is placed exactly, so its start is unaligned when the size is
    // not a multiple of four. The block is freed right after, so the client must copy whatever it
    // wants to keep.
    c->proc(reinterpret_cast<SIMCONNECT_RECV*>(at), m.sizeBytes, c->context);
    VirtualFree(block, 0, MEM_RELEASE);
}

void DeliverMessages() {
    // Comes before the queues are counted, so messages it queues go out in this same round.
    SampleDataRequests();
    ServerState& s = Server();
    // Counted by index because a procedure may open a connection and grow the list, which would
    // invalidate an iterator.
    for (size_t i = 0; i < s.connections.size(); ++i) {
        Connection* c = s.connections[i].get();
        if (!c->open || c->proc == nullptr) continue;
        // Fixed before the first call: if three messages wait and the procedure causes two more,
        // three go out now and two in the next round. A client that answers its own messages
        // cannot keep this loop running.
        size_t due = c->queue.size();
        // The procedure may close its connection or queue more; stop or wait.
        for (size_t n = 0; n < due && c->open && !c->queue.empty(); ++n) {
            // Taken out of the queue before the call, since a procedure that closes its connection
            // clears the queue and would destroy the message it is reading.
            Message m = std::move(c->queue.front());
            c->queue.pop_front();
            if (m.atPageEnd) {
                DeliverAtPageEnd(c, m);
                continue;
            }
            // An empty vector may have a null data pointer. One zero byte gives the procedure a
            // real address, while the size it is told stays as queued.
            if (m.bytes.empty()) m.bytes.resize(1);
            c->proc(reinterpret_cast<SIMCONNECT_RECV*>(m.bytes.data()), m.sizeBytes, c->context);
            if (!m.endsConnection) continue;
            // The same ending as ScClose, but without a recorded call. Messages queued after the
            // quit are dropped.
            c->open = false;
            c->proc = nullptr;
            c->queue.clear();
        }
    }
}

void SendSystemEvent(const std::string& name, DWORD data) {
    for (auto& c : Server().connections) {
        if (!c->open) continue;
        for (const auto& subscription : c->subscriptions) {
            // Queued, not delivered, so no client code runs while the subscriptions are being
            // walked. A client with several matching ids gets one message for each, in ascending
            // order of id.
            if (SameName(subscription.second, name)) QueueEvent(c.get(), SYSTEM_EVENT_GROUP, subscription.first, data);
        }
    }
}

void SendQuit() {
    for (auto& c : Server().connections) {
        // Sends the message alone: the connection stays open afterwards and goes on receiving,
        // unlike with QuitSimulator.
        if (c->open) QueueRecord(c.get(), SIMCONNECT_RECV_ID_QUIT, nullptr, 0);
    }
}

void QuitSimulator() {
    for (auto& c : Server().connections) {
        if (!c->open) continue;
        QueueRecord(c.get(), SIMCONNECT_RECV_ID_QUIT, nullptr, 0);
        // Marks the record queued on the line above. Messages ahead of it are still delivered
        // first, and a connection without a procedure stays open because nothing is delivered to
        // it.
        c->queue.back().endsConnection = true;
    }
}

void QueueMessage(const void* bytes, DWORD sizeBytes) { QueueMessage(bytes, sizeBytes, sizeBytes); }

// The bytes go out exactly as given, header included, so the caller must supply a complete record.
// The size told to the procedure may differ from what is stored: with 24 stored and a size of 8,
// all 24 are in memory but the client is told of 8.
void QueueMessage(const void* bytes, DWORD storedBytes, DWORD sizeBytes) {
    for (auto& c : Server().connections) {
        if (!c->open) continue;
        Message m;
        m.sizeBytes = sizeBytes;
        m.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + storedBytes);
        c->queue.push_back(std::move(m));
    }
}

void QueueMessageAtPageEnd(const void* bytes, DWORD sizeBytes) {
    for (auto& c : Server().connections) {
        if (!c->open) continue;
        Message m;
        m.sizeBytes = sizeBytes;
        // Sends the message through DeliverAtPageEnd. The stored and announced sizes are equal
        // here, so the announced end is exactly where the readable memory stops.
        m.atPageEnd = true;
        m.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + sizeBytes);
        c->queue.push_back(std::move(m));
    }
}

void SetSystemState(const std::string& name, DWORD integer, float value, const std::string& text) {
    // Replaces all three values of the state. Names are stored with their letter case, though
    // ScRequestSystemState compares without it, so one spelling should be used for each state.
    Server().systemStates[name] = {integer, value, text};
}

}  // namespace simconnect
}  // namespace panelhost
