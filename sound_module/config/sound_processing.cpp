// Per-tick sound processing.
// (Placeholder until the per-tick work lands.)
#include "sound_processing.h"

void ProcessSounds() {}
