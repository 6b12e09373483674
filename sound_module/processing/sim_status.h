// Simulator status: the status variables published each running tick, the
// silencing rule, and silencing and restoring every sound.
#pragma once

void PublishSimStatus();
void SilenceOutput();
void RestoreOutput();
// The time variable's record is initialised again before its next look-up.
void ForgetSimTimeVar();
