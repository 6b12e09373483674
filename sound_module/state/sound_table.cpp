// The sound table's storage, its engine-wide values and the volume conversions.
#include "sound_table.h"

#include <stdlib.h>  // calloc, free

cSoundEntry* SoundTable = nullptr;
int currentIndex = 0;
LVarSlot ConfigVariables[ConfigVariableCount] = {NEW_LVAR_SLOT, NEW_LVAR_SLOT, NEW_LVAR_SLOT,
                                                 NEW_LVAR_SLOT, NEW_LVAR_SLOT, NEW_LVAR_SLOT,
                                                 NEW_LVAR_SLOT, NEW_LVAR_SLOT};

int PercentToVolume(double percent) {
    double limited = percent > 100.0 ? 100.0 : percent;
    int64_t volume = (static_cast<int64_t>(TruncateToInt(limited)) - 100) * 100;
    return volume < INT32_MIN ? INT32_MIN : static_cast<int>(volume);
}

double VolumeToPercent(int volume) { return static_cast<double>(volume) / 100.0 + 100.0; }

cSoundEntry* AllocateSoundTable(int count) {
    return static_cast<cSoundEntry*>(calloc(static_cast<size_t>(count) + 1, sizeof(cSoundEntry)));
}

void ReleaseSoundTable() {
    if (SoundTable == nullptr) return;
    for (int i = 0; i < SoundCount; ++i) {
        free(SoundTable[i].frequencyVar);
        free(SoundTable[i].panVar);
        free(SoundTable[i].volumeVar);
    }
    free(SoundTable);
    SoundTable = nullptr;
}
