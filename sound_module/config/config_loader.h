// The sound configuration file: locating it from the gauge's parameter text
// and building the sound table and its panel variables from it.
#pragma once

#include "../../host_sdk/gauge_sdk.h"

void LoadSoundConfig(PGAUGEHDR gauge);
void ResolveConfigPath(PGAUGEHDR gauge);
void ClearConfigTexts();  // candidate path, ConfigPath, key buffers
