// Sound buffers.
// (Placeholder until the audio work lands.)
#include "sound_buffer.h"

int32_t LastReadVolume = 0;
int32_t LastReadPan = 0;
