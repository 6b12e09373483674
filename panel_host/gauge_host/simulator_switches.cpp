// The simulator's own switches, pause and sound, and the system events that
// tell of them: each is told both ways, to the gauges (the clock, the key
// handlers) and to SimConnect clients through the sink. Owns no state beyond
// the host's.
#include <string.h>  // _stricmp

#include "../../host_sdk/key_events.h"
#include "host_internal.h"

namespace panelhost {

enum : uint32_t { SOUND_MASTER_FLAG = 1 };  // bit 0 of the "Sound" event's data: the master sound switch

void SetSystemEventSink(SystemEventSink sink) { State().systemEvents = sink; }

void TellSystemEvent(const char* name, uint32_t data) {
    if (State().systemEvents != nullptr) State().systemEvents(name, data);
}

void PauseSimulation(bool paused) {
    SetSimPaused(paused);
    TellSystemEvent("Pause", paused ? 1 : 0);
}

void SendSimulatorEvent(const std::string& name, uint32_t data) {
    if (_stricmp(name.c_str(), "Sound") == 0) {
        RaiseKeyEvent((data & SOUND_MASTER_FLAG) ? KEY_SOUND_ON : KEY_SOUND_OFF, 0);
        return;
    }
    if (_stricmp(name.c_str(), "Pause") == 0) {
        PauseSimulation(data != 0);
        return;
    }
    TellSystemEvent(name.c_str(), data);
}

}  // namespace panelhost
