// Loading a sound's file again in place, and releasing every sound with the
// devices kept. Owns no state: the records are the registry's
// (sound_buffer.cpp), the devices the engine's (sound_devices.cpp).
#include "sound_reload.h"

#include "sound_devices.h"

// What the old buffer was doing, so that the new one goes on from there.
struct BufferState {
    DWORD status;
    LONG panHundredthsDb;
    DWORD rateHz;
    DWORD ownRateHz;  // the old file's
};

static BufferState StateOf(cSoundBuffer* sound) {
    BufferState state = {};
    if (sound->reader.format != nullptr) state.ownRateHz = sound->reader.format->nSamplesPerSec;
    state.rateHz = state.ownRateHz;
    if (sound->buffer == nullptr) return state;
    sound->buffer->GetStatus(&state.status);
    sound->buffer->GetPan(&state.panHundredthsDb);
    sound->buffer->GetFrequency(&state.rateHz);
    return state;
}

static void Discard(cSoundBuffer* fresh) {
    if (fresh->buffer != nullptr) fresh->buffer->Release();
    fresh->buffer = nullptr;
    CloseWave(&fresh->reader);
}

// A rate the panel chose stays; the old file's own rate gives way to the new
// file's own.
static void PutInPlace(cSoundBuffer* sound, cSoundBuffer* fresh, const BufferState& old) {
    if (sound->buffer != nullptr) {
        if (old.status & DSBSTATUS_PLAYING) sound->buffer->Stop();
        sound->buffer->Release();
    }
    CloseWave(&sound->reader);
    sound->buffer = fresh->buffer;
    sound->reader = fresh->reader;
    sound->sizeBytes = fresh->sizeBytes;
    sound->deviceIndex = fresh->deviceIndex;
    sound->needsRefill = 0;
    sound->stoppedAtStart = (old.status & DSBSTATUS_PLAYING) ? 0 : 1;  // a new buffer not played is at its start

    SetSoundVolume(sound, sound->volume);  // silent still while the module silences its output
    SetSoundPan(sound, old.panHundredthsDb);
    if (old.rateHz != old.ownRateHz) SetSoundFrequency(sound, old.rateHz);
    if (old.status & DSBSTATUS_PLAYING) {
        sound->buffer->Play(0, 0, (old.status & DSBSTATUS_LOOPING) ? DSBPLAY_LOOPING : 0);
    }
}

bool ReloadSoundFile(cSoundBuffer* sound) {
    if (sound == nullptr || sound->wideName == nullptr) return false;
    cSoundBuffer fresh = {};  // not in the registry: only its buffer and reader are taken over
    if (!CreateBuffer(&fresh, sound->wideName, sound->deviceIndex) || FillSound(&fresh) != 0) {
        Discard(&fresh);
        return false;
    }
    PutInPlace(sound, &fresh, StateOf(sound));
    return true;
}

void ReleaseEverySound() {
    ShutdownSoundBuffers();
    SoundEngine.shuttingDown = 0;
}
