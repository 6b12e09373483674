// The SimConnect server's inner records, shared by its own files only:
// connections with their queues, groups, definitions and requests, and the
// message records the simulator end sends.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simconnect_server.h"

namespace panelhost {
namespace simconnect {

// The stand-in's own choices; SimConnect's constants are host_sdk/simconnect_api.h's.
enum : DWORD {
    RECV_VERSION = 4,  // protocol version the stand-in speaks
    SYSTEM_EVENT_GROUP = 0xFFFFFFFFu,  // uGroupID of a system event
    USER_AIRCRAFT_OBJECT = 1,          // the user aircraft's own object id in data messages
};

#pragma pack(push, 4)
struct RecvException {
    SIMCONNECT_RECV header;
    DWORD exception;
    DWORD sendId;  // which call: its place in the record of calls, from 1
    DWORD index;   // which argument, from 1
};

struct RecvOpen {
    SIMCONNECT_RECV header;
    char applicationName[256];
    DWORD applicationVersion[4];  // major, minor, build major, build minor
    DWORD simConnectVersion[4];
    DWORD reserved[2];
};

struct RecvSystemState {
    SIMCONNECT_RECV header;
    DWORD requestId;
    DWORD integer;
    float value;
    char text[260];
};
#pragma pack(pop)

struct Message {
    std::vector<uint8_t> bytes;
    DWORD sizeBytes;  // handed to the procedure; may be less than a record
    bool atPageEnd = false;  // delivered ending at the last byte of a readable page
    bool endsConnection = false;  // the simulator's quit: the connection ends once it is delivered
};

struct GroupEvent {
    DWORD clientEvent;
    bool maskable;
};

struct NotificationGroup {
    DWORD id;
    bool prioritySet;
    DWORD priority;
    size_t priorityOrder;  // ties of priority go in the order priorities were set
    std::vector<GroupEvent> events;
};

struct Datum {
    std::string name;
    std::string units;
    DWORD type;
    float epsilon;
};

struct DataRequest {
    DWORD requestId;
    DWORD defineId;
    DWORD period;
    DWORD flags;
    bool sent;
    std::vector<double> lastSent;
};

struct InputGroup {
    DWORD priority;
    DWORD state;
    std::vector<std::string> definitions;
};

struct Connection {
    uintptr_t handle;
    std::string clientName;
    bool open;
    DispatchProc proc;
    void* context;
    std::deque<Message> queue;
    std::map<DWORD, std::string> subscriptions;  // client event -> system event
    std::map<DWORD, std::string> mappedEvents;   // client event -> simulator event
    std::vector<NotificationGroup> groups;
    std::map<DWORD, InputGroup> inputGroups;
    std::map<DWORD, std::vector<Datum>> definitions;
    std::vector<DataRequest> requests;
};

struct Failure {
    std::string function;
    HRESULT result;
    int times;  // -1: always
};

struct SystemState {
    DWORD integer;
    float value;
    std::string text;
};

struct ServerState {
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<Call> calls;
    std::vector<Failure> failures;
    std::vector<SimEventRecord> simEvents;
    std::map<std::string, SystemState> systemStates;
    uintptr_t handlesMade = 0;
    size_t prioritiesSet = 0;
};

ServerState& Server();
Connection* FindConnection(uintptr_t handle);  // open connections only
bool SameName(const std::string& a, const std::string& b);  // case-insensitive

// Queueing messages to one connection.
void QueueRecord(Connection* c, DWORD id, const void* body, size_t bodyBytes);
void QueueException(Connection* c, DWORD exception, DWORD index);
void QueueEvent(Connection* c, DWORD group, DWORD clientEvent, DWORD data);

// simconnect_events.cpp
// Sends `name` through the groups of every connection from `startPriority`
// (inclusive or not) down; performs it when no group masks it.
void RouteSimEvent(const std::string& name, DWORD data, DWORD startPriority, bool inclusive);
void PerformSimEvent(const std::string& name, DWORD data);

// simconnect_data.cpp
size_t DatumSizeBytes(DWORD type);  // 0: not supported
void SampleDataRequests();
// Writes the user aircraft's variables of a definition from one element of data.
void WriteDefinition(const std::vector<Datum>& definition, const uint8_t* data);

}  // namespace simconnect
}  // namespace panelhost
