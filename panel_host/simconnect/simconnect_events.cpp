// Simulator events through the clients' notification groups: who hears an
// event, in which order, who masks it, and what the simulator does with one
// that reaches it. Owns no state beyond the server's record of events.
#include <algorithm>

#include "../gauge_host/panel_host.h"
#include "simconnect_internal.h"

namespace panelhost {
namespace simconnect {

namespace {

struct Listener {
    Connection* connection;
    const NotificationGroup* group;
    GroupEvent event;
};

bool Hears(const Connection& c, const GroupEvent& e, const std::string& name) {
    auto mapped = c.mappedEvents.find(e.clientEvent);
    return mapped != c.mappedEvents.end() && SameName(mapped->second, name);
}

std::vector<Listener> Listeners(const std::string& name, DWORD startPriority, bool inclusive) {
    std::vector<Listener> found;
    for (auto& c : Server().connections) {
        if (!c->open) continue;
        for (const NotificationGroup& g : c->groups) {
            if (!g.prioritySet) continue;
            if (inclusive ? g.priority < startPriority : g.priority <= startPriority) continue;
            for (const GroupEvent& e : g.events) {
                if (Hears(*c, e, name)) found.push_back({c.get(), &g, e});
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Listener& a, const Listener& b) {
        if (a.group->priority != b.group->priority) return a.group->priority < b.group->priority;
        return a.group->priorityOrder < b.group->priorityOrder;
    });
    return found;
}

}  // namespace

// Groups above the highest maskable priority hear an event but cannot hold
// it back; from there down, a group that holds the event as maskable ends
// its way: later groups and the simulator never see it.
void RouteSimEvent(const std::string& name, DWORD data, DWORD startPriority, bool inclusive) {
    SimEventRecord record = {name, data, true, 0, 0, panelhost::Calls().size()};
    for (const Listener& l : Listeners(name, startPriority, inclusive)) {
        QueueEvent(l.connection, l.group->id, l.event.clientEvent, data);
        if (!l.event.maskable || l.group->priority < SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE) continue;
        record.performed = false;
        record.heldBy = l.connection->handle;
        record.heldByGroup = l.group->id;
        break;
    }
    Server().simEvents.push_back(record);
    if (record.performed) PerformSimEvent(name, data);
}

void PerformSimEvent(const std::string& name, DWORD data) {
    if (SameName(name, "ENGINE_AUTO_START")) SetSimVar("GENERAL ENG COMBUSTION:1", 1.0);
}

void RaiseSimEvent(const std::string& name, DWORD data) { RouteSimEvent(name, data, 0, true); }

const std::vector<SimEventRecord>& SimEvents() { return Server().simEvents; }

size_t PerformedCount(const std::string& name) {
    size_t count = 0;
    for (const SimEventRecord& e : Server().simEvents) count += e.performed && SameName(e.name, name) ? 1 : 0;
    return count;
}

}  // namespace simconnect
}  // namespace panelhost
