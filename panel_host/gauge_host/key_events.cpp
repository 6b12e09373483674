// Key events: recorded, applied to the simulated state where the simulator
// would act on them, and delivered to every registered handler.
#include "host_internal.h"

#include "../../host_sdk/key_events.h"

namespace panelhost {

void ApplyKeyEvent(uint32_t id, uint32_t value) {
    HostState& s = State();
    switch (id) {
        case KEY_SOUND_TOGGLE: s.soundOn = !s.soundOn; return;
        case KEY_SOUND_SET: s.soundOn = value != 0; return;
        case KEY_SOUND_ON: s.soundOn = true; return;
        case KEY_SOUND_OFF: s.soundOn = false; return;
        case KEY_FUEL_SELECTOR_SET: s.simVars["FUEL TANK SELECTOR:1"] = value; return;
        default: return;
    }
}

void DeliverKeyEvent(uint32_t id, uint32_t value) {
    State().keyEvents.push_back({id, value});
    ApplyKeyEvent(id, value);
    // A handler may unregister itself while it runs.
    std::vector<KeyHandler> handlers = State().keyHandlers;
    for (const KeyHandler& h : handlers) h.handler(id, value, h.userData);
}

void RaiseKeyEvent(uint32_t id, uint32_t value) { DeliverKeyEvent(id, value); }

}  // namespace panelhost
