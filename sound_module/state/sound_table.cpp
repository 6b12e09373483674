// The sound table's storage (the entries, cache-line aligned, and their
// details, in one block), its engine-wide values and the volume conversions.
#include "sound_table.h"

#include <stdlib.h>  // calloc, free

cSoundEntry* SoundTable = nullptr;
cSoundDetails* SoundDetails = nullptr;
int currentIndex = 0;
LVarSlot ConfigVariables[ConfigVariableCount] = {NEW_LVAR_SLOT, NEW_LVAR_SLOT, NEW_LVAR_SLOT,
                                                 NEW_LVAR_SLOT, NEW_LVAR_SLOT, NEW_LVAR_SLOT,
                                                 NEW_LVAR_SLOT, NEW_LVAR_SLOT};

static void* TableBlock = nullptr;  // what calloc gave: the entries start at its first cache line

int PercentToVolume(double percent) {
    double limited = percent > 100.0 ? 100.0 : percent;
    int64_t volume = (static_cast<int64_t>(TruncateToInt(limited)) - 100) * 100;
    return volume < INT32_MIN ? INT32_MIN : static_cast<int>(volume);
}

double VolumeToPercent(int volumeHundredthsDb) { return static_cast<double>(volumeHundredthsDb) / 100.0 + 100.0; }

bool AllocateSoundTable(int count) {
    size_t entries = static_cast<size_t>(count) + 1;
    // calloc promises less than a cache line of alignment: one line more is
    // asked for, and the entries start at the first boundary inside.
    void* block = calloc(1, CACHE_LINE_SIZE + entries * (sizeof(cSoundEntry) + sizeof(cSoundDetails)));
    if (block == nullptr) return false;
    uintptr_t start = (reinterpret_cast<uintptr_t>(block) + CACHE_LINE_SIZE - 1) & ~uintptr_t(CACHE_LINE_SIZE - 1);
    TableBlock = block;
    SoundTable = reinterpret_cast<cSoundEntry*>(start);
    SoundDetails = reinterpret_cast<cSoundDetails*>(SoundTable + entries);
    return true;
}

void ReleaseSoundTable() {
    if (SoundTable == nullptr) return;
    free(TableBlock);
    TableBlock = nullptr;
    SoundTable = nullptr;
    SoundDetails = nullptr;
}

void TakeSlotIdentifiers(cSoundEntry& e) {
    const cSoundDetails& d = DetailsOf(e);
    e.controlId = d.control.id;
    e.volumeVarId = d.volumeVar != nullptr ? d.volumeVar->id : 0;
    e.panVarId = d.panVar != nullptr ? d.panVar->id : 0;
    e.frequencyVarId = d.frequencyVar != nullptr ? d.frequencyVar->id : 0;
    e.variables = static_cast<uint8_t>((d.volumeVar != nullptr ? HAS_VOLUME_VAR : 0) |
                                       (d.panVar != nullptr ? HAS_PAN_VAR : 0) |
                                       (d.frequencyVar != nullptr ? HAS_FREQUENCY_VAR : 0));
}

void ResolveSoundSlot(cSoundEntry& e, SoundSlot which) {
    cSoundDetails& d = DetailsOf(e);
    LVarSlot* slot = which == CONTROL_SLOT ? &d.control
                     : which == VOLUME_SLOT ? d.volumeVar
                     : which == PAN_SLOT    ? d.panVar
                                            : d.frequencyVar;
    if (slot == nullptr) return;  // the sound has no such variable: its identifier stays 0
    slot->LookUp();
    SlotId(e, which) = slot->id;
}
