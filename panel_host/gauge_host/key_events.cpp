// Key events: recorded, applied to the simulated state where the simulator
// would act on them (its sound switch told to SimConnect clients too), and
// delivered to every registered handler.
#include "host_internal.h"

#include "../../host_sdk/key_events.h"

namespace panelhost {

// The simulator's sound switch, as a sound key leaves it; false for any other key.
static bool SwitchSound(uint32_t id, uint32_t value) {
    HostState& s = State();
    switch (id) {
        case KEY_SOUND_TOGGLE: s.soundOn = !s.soundOn; return true;
        case KEY_SOUND_SET: s.soundOn = value != 0; return true;
        case KEY_SOUND_ON: s.soundOn = true; return true;
        case KEY_SOUND_OFF: s.soundOn = false; return true;
        default: return false;
    }
}

void ApplyKeyEvent(uint32_t id, uint32_t value) {
    // The simulator tells its SimConnect clients of its sound switch, so that
    // a module hears it the same whether it listens to the keys or to SimConnect.
    if (SwitchSound(id, value)) {
        TellSystemEvent("Sound", State().soundOn ? 1 : 0);
        return;
    }
    if (id == KEY_FUEL_SELECTOR_SET) State().simVars["FUEL TANK SELECTOR:1"] = value;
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
