// The sound table: one cSoundEntry per configured sound plus the global entry
// (last), each with its cSoundDetails beside the table, the engine-wide
// variables that go with it, and the volume units.
#pragma once

#include <stdint.h>

#include "../../host_sdk/gauge_sdk.h"  // the variable calls of a sound's slots
#include "known_values.h"  // a recorded flight knows what the module wrote
#include "lvar_slot.h"
#include "module_globals.h"

struct cSoundBuffer;

enum { CACHE_LINE_SIZE = 64 };  // bytes

// A sound's volume, in hundredths of a decibel below full level, and its pan,
// in hundredths of a decibel taken off the other side: DirectSound's ranges.
enum SoundLevelRange { MIN_VOLUME = -10000, MAX_VOLUME = 0, MIN_PAN = -10000, MAX_PAN = 10000 };

// The commands a sound's control variable gives (cSoundEntry::action).
enum SoundCommand {
    Stop = 0,
    PlayOnce = 1,
    PlayLoop = 2,
    ApplyVolume = 3,
    ReadVolume = 4,
    ApplyPan = 5,
    ReadPan = 6,
    PlayOnceWithInputs = 7,
    PlayLoopWithInputs = 8,
    ReadLoopState = 9,
    Reset = 10,
    PreloadOnVoiceDevice = 11,
    Preload = 12,
};

// How a sound was last started (cSoundEntry::playMode). Each is the command
// that plays a sound so, which is what the control variable is given back.
enum PlayMode { PLAY_NONE = Stop, PLAY_ONCE = PlayOnce, PLAY_LOOPED = PlayLoop };

// Which continuous variables a sound has (cSoundEntry::variables).
enum SoundVariableBits { HAS_VOLUME_VAR = 1, HAS_PAN_VAR = 2, HAS_FREQUENCY_VAR = 4 };

// Everything a tick reads of one sound, in one cache line: its state, the
// values last applied and the identifiers of its variables, so that a steady
// tick over a thousand sounds walks one contiguous run of memory. The names
// and the values fetched at load are the entry's details.
struct alignas(CACHE_LINE_SIZE) cSoundEntry {
    int32_t controlId;  // identifiers, as the slots in the details hold them
    int32_t volumeVarId;
    int32_t panVarId;
    int32_t frequencyVarId;
    int32_t action;     // command read at the current tick, also when out of range
    int32_t volume;     // hundredths of a decibel, MAX_VOLUME full, MIN_VOLUME silent
    int32_t pan;        // MIN_PAN left ... MAX_PAN right
    int32_t frequency;  // Hz; 0 the file's own rate
    uint8_t loaded;
    uint8_t started;
    uint8_t failed;
    uint8_t playMode;   // PlayMode
    uint8_t variables;  // SoundVariableBits
    cSoundBuffer* sound;  // shared, reference-counted
};
static_assert(sizeof(cSoundEntry) == CACHE_LINE_SIZE, "a sound's tick state is one cache line");

// What only a load, a report or the resolution of a variable reads: the
// file's and the variables' names and what the variables held at load.
struct cSoundDetails {
    char fileName[TEXT_SIZE];
    LVarSlot control;
    LVarSlot* volumeVar;  // null, or the slot below that holds the variable
    LVarSlot* panVar;
    LVarSlot* frequencyVar;
    // The continuous variables' slots live in the table's block: a load of a
    // thousand sounds would otherwise ask the heap three thousand times.
    LVarSlot volumeSlot;
    LVarSlot panSlot;
    LVarSlot frequencySlot;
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

extern cSoundEntry* SoundTable;      // SoundCount + 1 entries, or null
extern cSoundDetails* SoundDetails;  // as many, beside them
extern int currentIndex;
extern LVarSlot ConfigVariables[ConfigVariableCount];

int PercentToVolume(double percent);
double VolumeToPercent(int volumeHundredthsDb);

// A zeroed table of count + 1 entries and their details, in one block;
// false (and no table) when it cannot be allocated.
bool AllocateSoundTable(int count);
// Frees the table with its entries' slots (not their sounds).
void ReleaseSoundTable();

inline cSoundDetails& DetailsOf(const cSoundEntry& e) { return SoundDetails[&e - SoundTable]; }

// After the loader (or a test) has set an entry's slots: the record takes
// their identifiers and which of the continuous variables exist.
void TakeSlotIdentifiers(cSoundEntry& e);

// [SECTION] A sound's own variables, by the identifier its record holds
// One host call each once resolved. The value read is used at once by the
// tick and not kept; an unresolved variable is looked up by the name in the
// details first (Resolve), and the record takes the identifier found.

enum SoundSlot { CONTROL_SLOT, VOLUME_SLOT, PAN_SLOT, FREQUENCY_SLOT };

void ResolveSoundSlot(cSoundEntry& e, SoundSlot which);  // looks the name up again

inline int32_t& SlotId(cSoundEntry& e, SoundSlot which) {
    return which == CONTROL_SLOT ? e.controlId
           : which == VOLUME_SLOT ? e.volumeVarId
           : which == PAN_SLOT    ? e.panVarId
                                  : e.frequencyVarId;
}

inline double ReadSoundSlot(cSoundEntry& e, SoundSlot which) {
    int32_t& id = SlotId(e, which);
    if (id <= 0) ResolveSoundSlot(e, which);
    return get_named_variable_value(id);
}

inline void WriteSoundSlot(cSoundEntry& e, SoundSlot which, double v) {
    int32_t& id = SlotId(e, which);
    if (id <= 0) ResolveSoundSlot(e, which);
    set_named_variable_value(id, v);
    RememberWritten(id, v);
}
