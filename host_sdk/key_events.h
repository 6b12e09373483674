// The simulator's key events that the modules send or handle and that
// panelhost applies, by the simulator's names and numbers: one list, from
// which the ids and panelhost's table of names (a scenario's "key NAME") come.
// Written from our interface description; shared by both modules and panelhost.
#pragma once

#include <stdint.h>

// X(name, id) for each key event.
#define SIMULATOR_KEY_EVENTS(X)      \
    X(KEY_SOUND_TOGGLE, 0x10010)     \
    X(KEY_SOUND_SET, 0x1009C)        \
    X(KEY_SOUND_ON, 0x1020E)         \
    X(KEY_SOUND_OFF, 0x1020F)        \
    X(KEY_FUEL_SELECTOR_SET, 0x101AA)

#define SIMULATOR_KEY_EVENT_ID(name, id) name = id,
enum : uint32_t { SIMULATOR_KEY_EVENTS(SIMULATOR_KEY_EVENT_ID) };
#undef SIMULATOR_KEY_EVENT_ID
