// SoundTick: the module's main tick and its six phases.
#pragma once

#include "../../host_sdk/gauge_sdk.h"

void SoundTick(PGAUGEHDR gauge);
void StartupAttempt();
