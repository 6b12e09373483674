// The sound table: one cSoundEntry per configured sound plus the global entry
// (last), the engine-wide variables that go with it, and the volume units.
#pragma once

#include <stdint.h>

#include "lvar_slot.h"
#include "module_globals.h"

struct cSoundBuffer;

// What a tick reads of every sound comes first, so that it shares one or two
// cache lines with the control slot's identifier and value; the two names
// (the slot's and the file's), read only at a load or in a report, come last.
struct cSoundEntry {
    int loaded;
    int started;
    int action;    // command read at the current tick, also when out of range
    int playMode;  // 0 none, 1 once, 2 looping
    int failed;
    int volume;     // hundredths of a decibel, 0 full, -10000 silent
    int pan;        // -10000 left ... 10000 right
    int frequency;  // Hz; 0 the file's own rate
    LVarSlot* volumeVar;  // owned, or null
    LVarSlot* panVar;
    LVarSlot* frequencyVar;
    cSoundBuffer* sound;  // shared, reference-counted
    LVarSlot control;     // its name at its end
    char fileName[TEXT_SIZE];
};

// The engine-wide variables named in section "Config".
enum ConfigVariableIndex {
    VarVolumeIn = 0,
    VarPanIn,
    VarVolumeOut,
    VarPanOut,
    VarVolumePlayed,
    VarPanPlayed,
    VarLoopPlayed,
    VarLoopOut,
    ConfigVariableCount
};

extern cSoundEntry* SoundTable;  // SoundCount + 1 entries, or null
extern int currentIndex;
extern LVarSlot ConfigVariables[ConfigVariableCount];

int PercentToVolume(double percent);
double VolumeToPercent(int volume);

// Zeroed table of count + 1 entries; null when it cannot be allocated.
cSoundEntry* AllocateSoundTable(int count);
// Frees the entries' own slots and the table (not their sounds).
void ReleaseSoundTable();
