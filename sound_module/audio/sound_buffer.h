// cSoundBuffer: one loaded sound (a DirectSound secondary buffer holding a
// whole WAV file), shared by file name and reference-counted, and the
// operations that play, stop, shape, silence and restore sounds.
#pragma once

#include <windows.h>
#include <dsound.h>
#include <stdint.h>

#include "wave_reader.h"

// What every sound's secondary buffer is made with: volume, pan and rate
// controls, mixed in software.
enum : DWORD {
    SECONDARY_BUFFER_FLAGS = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCSOFTWARE,
};

// What GetSoundPlayState gives of a buffer that plays (0 for one that does
// not): its playing and looping bits.
enum : int {
    PLAY_STATE_PLAYING = DSBSTATUS_PLAYING,
    PLAY_STATE_LOOPING = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING,
};

struct cSoundBuffer {
    int32_t volume;      // last requested, unclamped; reapplied on unmute
    wchar_t* wideName;   // registry key, compared without regard to case
    char* name;          // as the caller passed it
    int32_t referenceCount;
    int32_t deviceIndex;  // 0 primary, 1 voice
    cSoundBuffer* next;
    cSoundBuffer* previous;
    IDirectSoundBuffer* buffer;
    cWaveReader reader;
    uint32_t sizeBytes;
    int32_t loaded;
    // 1 once StopSound has stopped and rewound the buffer and nothing has
    // played it since: stopping it again would change nothing. Any play, any
    // failed call on the buffer and any sight of it lost clear it.
    int32_t stoppedAtStart;
    // 1 while the buffer does not hold the file's samples: a refill after a
    // restore failed. The next start fills it again before it plays.
    int32_t needsRefill;
};

// Loading and releasing
cSoundBuffer* LoadSound(const char* fileName, int deviceChoice);  // 1: voice device
cSoundBuffer* ReleaseSound(cSoundBuffer* sound);                  // always null
int IsSoundValid(const cSoundBuffer* sound);
void LoadEntrySound(int deviceChoice);  // the entry at currentIndex
// Opens the file into the record's reader and creates its secondary buffer,
// reporting a failure as a load does; the record's fill comes next.
bool CreateBuffer(cSoundBuffer* sound, const wchar_t* wideName, int deviceChoice);

// Playing
int StartSound(cSoundBuffer* sound, int looping);  // 1 started, 0 not
void StopSound(cSoundBuffer* sound);
// Whether StopSound would leave the sound as it is (no buffer, or stopped and
// rewound already); a tick asks it of every loaded sound at rest.
inline bool SoundAtRest(const cSoundBuffer* sound) { return sound->buffer == nullptr || sound->stoppedAtStart; }
int IsSoundPlaying(cSoundBuffer* sound);
int GetSoundPlayState(cSoundBuffer* sound);  // 0 or a PLAY_STATE_
HRESULT RestoreSound(cSoundBuffer* sound);
HRESULT FillSound(cSoundBuffer* sound);

// Parameters
HRESULT SetSoundVolume(cSoundBuffer* sound, int32_t volumeHundredthsDb);
HRESULT SetSoundPan(cSoundBuffer* sound, int32_t panHundredthsDb);
HRESULT SetSoundFrequency(cSoundBuffer* sound, uint32_t rateHz);
HRESULT ReadSoundVolume(cSoundBuffer* sound);  // into LastReadVolume
HRESULT ReadSoundPan(cSoundBuffer* sound);     // into LastReadPan
HRESULT ReadSoundFrequency(cSoundBuffer* sound, uint32_t* rateHz);

// All sounds
// Frees every sound whatever its holders, as the audio shuts down.
void ShutdownSoundBuffers();
void MuteAllSounds();
void UnmuteAllSounds();
