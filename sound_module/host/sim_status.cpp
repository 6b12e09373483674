// Simulator status publication and silencing.
// (Placeholder until the status work lands.)
#include "sim_status.h"

#include "module_globals.h"

int32_t SoundOn = 1;
uint32_t SimPaused = 0;
int SilenceWanted = 0;
int OutputMuted = -1;
int UserMuted = 0;
int LegacyHost = 0;
double PreviousSimTime = 0.0;

void PublishSimStatus() {}
void SilenceOutput() {}
void RestoreOutput() {}
