// cGaugeSoundClass: the audio engine. The primary and voice DirectSound
// devices chosen in sound.cfg, their capability records, and the registry of
// loaded sounds.
#pragma once

#include <windows.h>
#include <dsound.h>

struct cSoundBuffer;

struct cGaugeSoundClass {
    IDirectSound* primaryDevice;
    IDirectSound* voiceDevice;
    DSCAPS* deviceCaps;  // two records: primary, voice
    int ready;
    int shuttingDown;
    cSoundBuffer* head;  // the sound registry
    cSoundBuffer* tail;
};

extern cGaugeSoundClass SoundEngine;

HRESULT InitSoundDevices();
int IsVoiceAvailable();
HRESULT ShutdownSoundDevices();  // after ShutdownSoundBuffers
int ParseDeviceGuid(const char* text, GUID* guid);
