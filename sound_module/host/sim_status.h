// Simulator status: the status variables published each running tick, the
// silencing rule, and silencing and restoring every sound.
#pragma once

void PublishSimStatus();
void SilenceOutput();
void RestoreOutput();
