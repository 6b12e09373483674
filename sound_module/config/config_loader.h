// The sound configuration file: locating it from the gauge's parameter text
// and building the sound table and its panel variables from it.
#pragma once

#include "../../host_sdk/gauge_sdk.h"

// Locating sets ConfigLocated and ConfigPath; loading reads the located file's
// keys and builds the sound table. The tick runs its host step in between.
void ResolveConfigPath(PGAUGEHDR gauge);
void LoadSoundConfig();
void ClearConfigTexts();  // candidate path, ConfigPath, key buffers
