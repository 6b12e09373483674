// A recorded flight ("RecordFlight" in [Config]): what the panel and the
// simulator gave the module, written as a panelhost scenario while it flies.
// Each variable the tick reads is written as a `set` where its value differs
// from what the module last wrote or read of it (never the module's own
// writes), and what the simulator says between ticks as its own steps
// (pause, key, sysevent, simquit, stop, start), each at the frame of the
// tick that follows it. Nothing here calls the host: it reads what the tick
// reads. docs/scenarios.md, "A recorded flight", describes the file.
#pragma once

#include <stdint.h>

#include "../state/sound_table.h"

extern int FlightRecording;  // 1 while a flight is recorded: the tick notes what it reads

// [SECTION] What the tick reads (call only while FlightRecording)

void RecordSoundRead(cSoundEntry& e, SoundSlot which, double value);
void RecordSlotRead(const LVarSlot& slot);  // after its Read: the value it holds
void RecordSimClock(double seconds);        // the simulation's time, where the tick reads it

// [SECTION] What the simulator says between ticks (any time)

void RecordSystemEvent(const char* name, uint32_t data);  // a SimConnect system event, as handled
void RecordSimConnectQuit();                              // SimConnect's quit message
void RecordKeyEvent(uint32_t id, uint32_t value);         // as the key-event handler hears it
void RecordOwnKeyEvent(uint32_t id);                      // before the module raises one itself
void RecordModuleStart();                                 // ModuleInit
void RecordModuleStop();                                  // ModuleDeinit, before it resets the module

// [SECTION] The tick and the module's life

// After each load of the configuration (inFlight: a live reload): the
// recording opens, goes on in a new part, or ends, as "RecordFlight" says.
void RecordConfigLoad(bool inFlight);
// Around every tick that ran (frame: one of the gauge's updates, not the
// timer's tick before the first); the lines are written about once a second.
void BeginRecordedTick(bool frame);
void EndRecordedTick(bool frame);
// ResetModule: what is gathered is written and the file closed. The file and
// the frame it stands at are kept, so that a start of the module goes on in it.
void CloseFlightRecording();
