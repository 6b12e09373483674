// The status variables' slots. Their names, identifiers and last values
// survive a module stop and start.
#include "status_slots.h"

#include "../state/module_globals.h"

// Holds the shared slots through which the module publishes its status to panels. Each starts
// unnamed with id -1, and gets a usable identifier only once a look-up, rename, attach or named
// write resolves it.
LVarSlot SlotFSSimIsPaused = NEW_LVAR_SLOT;
LVarSlot SlotFSSoundIsOn = NEW_LVAR_SLOT;
LVarSlot SlotOldVolumeControl = NEW_LVAR_SLOT;
LVarSlot SlotSoundIsMuted = NEW_LVAR_SLOT;
LVarSlot SlotUserMutedSounds = NEW_LVAR_SLOT;
LVarSlot SlotVoiceAvailable = NEW_LVAR_SLOT;
LVarSlot SlotViewSystemStatus = NEW_LVAR_SLOT;
LVarSlot SlotViewSystemMessages = NEW_LVAR_SLOT;
LVarSlot SlotSimConnected = NEW_LVAR_SLOT;
LVarSlot SlotFSVersionMajor = NEW_LVAR_SLOT;
LVarSlot SlotFSVersionMinor = NEW_LVAR_SLOT;
LVarSlot SlotFSVersionBuild = NEW_LVAR_SLOT;
LVarSlot SlotTimeOfDay = NEW_LVAR_SLOT;
LVarSlot SlotFSSoundStatus = NEW_LVAR_SLOT;

// LookUp replaces the identifier even when it is already positive, unlike Resolve, and creates no
// variable.
void LookUpStatusSlots() {
    SlotFSSoundIsOn.LookUp();
    SlotOldVolumeControl.LookUp();
    SlotFSSimIsPaused.LookUp();
    SlotUserMutedSounds.LookUp();
    SlotViewSystemStatus.LookUp();
    SlotViewSystemMessages.LookUp();
}

// Rename registers a name only while the id is 0 or less, so repeating this call looks resolved
// slots up again.
void RenameStatusSlots() {
    SlotFSSimIsPaused.Rename("FSSimIsPaused");
    SlotFSSoundIsOn.Rename("FSSoundIsOn");
    SlotOldVolumeControl.Rename("Old Volume Control");
    SlotSoundIsMuted.Rename("SoundIsMuted");
    SlotUserMutedSounds.Rename("UserMutedSounds");
    SlotVoiceAvailable.Rename("VoiceAvailable");
}
