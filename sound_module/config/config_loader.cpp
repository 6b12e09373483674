// The sound configuration loader.
// (Placeholder until the configuration work lands.)
#include "config_loader.h"

#include "../host/module_globals.h"

int ParametersTaken = 0;
int SoundCount = 100;
int errorFlagValue = -1;
int OldVolumeMode = 0;
int LastSoundResult = 0;
char ConfigPath[TEXT_SIZE] = "";

void LoadSoundConfig(PGAUGEHDR) {}
void ResolveConfigPath(PGAUGEHDR) {}
void ClearConfigTexts() { ConfigPath[0] = 0; }
