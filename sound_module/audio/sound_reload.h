// Sounds loaded again while they are in use: an edited WAV file's samples put
// in place of the old ones in the record every holder shares, and every
// sound released while the devices stay up.
#pragma once

#include "sound_buffer.h"

// Reads the record's file again into a new buffer on the same device. On
// success the new buffer takes the old one's place with its volume, pan, rate
// and play state (a sound that played starts again at the new samples'
// beginning); a failure is reported as a first load's is, and the record is
// left as it was.
bool ReloadSoundFile(cSoundBuffer* sound);

// Stops and frees every sound whatever its holders, as a shutdown does, but
// leaves the devices up for the sounds loaded next.
void ReleaseEverySound();
