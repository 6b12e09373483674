// Sound buffers: the registry of loaded sounds (shared by file name,
// reference-counted), their loading and filling from WAV files, and the
// operations that play, stop, shape, silence and restore them.
// State: the registry's records (head and tail kept in SoundEngine) and the
// last read volume and pan.
#include "sound_buffer.h"

#include <stdlib.h>  // calloc, malloc, free
#include <string.h>  // memcpy, strlen

#include "../state/sound_table.h"
#include "../state/module_globals.h"
#include "error_reports.h"
#include "sound_devices.h"

int32_t LastReadVolume = 0;
int32_t LastReadPan = 0;

static_assert(MIN_VOLUME == DSBVOLUME_MIN && MAX_VOLUME == DSBVOLUME_MAX, "a sound's volume is DirectSound's");
static_assert(MIN_PAN == DSBPAN_LEFT && MAX_PAN == DSBPAN_RIGHT, "a sound's pan is DirectSound's");

enum {
    RESTORE_WAIT_MS = 10,
    // Each round waits RESTORE_WAIT_MS while the buffer stays lost: about a
    // second in all before a start is given up, so a buffer that can never be
    // restored does not hang the simulator.
    RESTORE_ROUNDS = 100,
};

// Windows' DirectSound range for secondary buffers, taken where the device's
// capability record gives no range of its own.
static const DWORD DEFAULT_MIN_RATE_HZ = 100;
static const DWORD DEFAULT_MAX_RATE_HZ = 200000;

static int32_t Limit(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : value > high ? high : value;
}

// A failed call leaves the buffer's state unknown, so it is no longer known
// to be stopped at its start.
static HRESULT Checked(cSoundBuffer* sound, HRESULT result) {
    if (FAILED(result)) sound->stoppedAtStart = 0;
    return result;
}

// [SECTION] Registry ------------------------------------------------------------

// Letter case alone: a linguistic comparison would take distinct files for one
// ("Strasse.wav" and "Straße.wav") and play the wrong sound.
static wchar_t UpperCase(wchar_t c) {
    return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
}

static bool SameName(const wchar_t* a, const wchar_t* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (*a != *b && UpperCase(*a) != UpperCase(*b)) return false;
    }
    return *a == *b;
}

static cSoundBuffer* FindSound(const wchar_t* wideName) {
    for (cSoundBuffer* sound = SoundEngine.head; sound != nullptr; sound = sound->next) {
        if (SameName(sound->wideName, wideName)) return sound;
    }
    return nullptr;
}

// A named, empty record at the registry's tail; null without memory.
static cSoundBuffer* AppendSound(const wchar_t* wideName, const char* name) {
    auto sound = static_cast<cSoundBuffer*>(calloc(1, sizeof(cSoundBuffer)));
    size_t wideBytes = (wcslen(wideName) + 1) * sizeof(wchar_t);
    size_t nameBytes = strlen(name) + 1;
    if (sound != nullptr) {
        sound->wideName = static_cast<wchar_t*>(malloc(wideBytes));
        sound->name = static_cast<char*>(malloc(nameBytes));
    }
    if (sound == nullptr || sound->wideName == nullptr || sound->name == nullptr) {
        if (sound != nullptr) {
            free(sound->wideName);
            free(sound->name);
        }
        free(sound);
        return nullptr;
    }
    memcpy(sound->wideName, wideName, wideBytes);
    memcpy(sound->name, name, nameBytes);
    sound->previous = SoundEngine.tail;
    if (SoundEngine.tail != nullptr) SoundEngine.tail->next = sound;
    SoundEngine.tail = sound;
    if (SoundEngine.head == nullptr) SoundEngine.head = sound;
    return sound;
}

static void Unlink(cSoundBuffer* sound) {
    if (sound->previous != nullptr) sound->previous->next = sound->next;
    if (sound->next != nullptr) sound->next->previous = sound->previous;
    if (SoundEngine.head == sound) SoundEngine.head = sound->next;
    if (SoundEngine.tail == sound) SoundEngine.tail = sound->previous;
}

int IsSoundValid(const cSoundBuffer* sound) {
    if (sound == nullptr) return 0;
    for (const cSoundBuffer* s = SoundEngine.head; s != nullptr; s = s->next) {
        if (s == sound) return 1;
    }
    return 0;
}

// [SECTION] Formats DirectSound can play -------------------------------------------------

// The device's secondary-buffer range; a bound the record leaves at 0 (no
// record, or a device that did not say) is Windows' own.
static void RateRange(int deviceIndex, DWORD* minHz, DWORD* maxHz) {
    const DSCAPS* caps = SoundEngine.deviceCaps ? &SoundEngine.deviceCaps[deviceIndex ? 1 : 0] : nullptr;
    *minHz = caps && caps->dwMinSecondarySampleRate ? caps->dwMinSecondarySampleRate : DEFAULT_MIN_RATE_HZ;
    *maxHz = caps && caps->dwMaxSecondarySampleRate ? caps->dwMaxSecondarySampleRate : DEFAULT_MAX_RATE_HZ;
}

// PCM whose sizes agree: whole bytes per sample, a block of one sample per
// channel, bytes per second of one block per sample.
static bool PcmSizesAgree(const WAVEFORMATEX* format) {
    if (format->nChannels == 0 || format->wBitsPerSample == 0 || format->wBitsPerSample % 8 != 0) return false;
    DWORD blockBytes = static_cast<DWORD>(format->nChannels) * (format->wBitsPerSample / 8);
    if (format->nBlockAlign != blockBytes) return false;
    return format->nAvgBytesPerSec == static_cast<uint64_t>(format->nSamplesPerSec) * blockBytes;
}

// DSERR_BADFORMAT for a format that no DirectSound plays. Windows refuses
// such a buffer at creation; Wine accepts it and fails later on its mixing
// thread (an absurd rate divides by zero there), where nothing can report it.
static HRESULT CheckPlayableFormat(const WAVEFORMATEX* format, int deviceIndex) {
    if (format == nullptr) return DSERR_BADFORMAT;
    DWORD minHz = 0;
    DWORD maxHz = 0;
    RateRange(deviceIndex, &minHz, &maxHz);
    if (format->nSamplesPerSec < minHz || format->nSamplesPerSec > maxHz) return DSERR_BADFORMAT;
    if (format->wFormatTag == WAVE_FORMAT_PCM && !PcmSizesAgree(format)) return DSERR_BADFORMAT;
    return 0;
}

// [SECTION] Loading and releasing ---------------------------------------------------

// Opens the file and creates the secondary buffer on the chosen device; the
// voice device only when one exists. Without any device object the load
// fails with the buffer-creation report rather than touch a missing device;
// a format no DirectSound plays fails there too, before any buffer exists.
bool CreateBuffer(cSoundBuffer* sound, const wchar_t* wideName, int deviceChoice) {
    sound->buffer = nullptr;
    HRESULT result = OpenWave(&sound->reader, wideName);
    if (result != 0) {
        ReportDeviceError(wideName, result, 5);
        return false;
    }
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(DSBUFFERDESC);
    description.dwFlags = SECONDARY_BUFFER_FLAGS;
    description.dwBufferBytes = sound->reader.dataChunk.cksize;
    description.lpwfxFormat = sound->reader.format;

    bool voice = deviceChoice == 1 && SoundEngine.voiceDevice != nullptr;
    IDirectSound* device = voice ? SoundEngine.voiceDevice : SoundEngine.primaryDevice;
    sound->deviceIndex = voice ? 1 : 0;
    result = device != nullptr ? CheckPlayableFormat(description.lpwfxFormat, sound->deviceIndex) : DSERR_NODRIVER;
    if (result == 0) result = device->CreateSoundBuffer(&description, &sound->buffer, nullptr);
    if (result != 0) {
        if (SUCCEEDED(result) && sound->buffer != nullptr) sound->buffer->Release();
        sound->buffer = nullptr;
        ReportDeviceError(wideName, result, 6);
        return false;
    }
    sound->referenceCount += 1;
    sound->sizeBytes = sound->reader.dataChunk.cksize;
    return true;
}

// Stops, closes and releases what the record holds, unlinks and frees it.
static void FreeSound(cSoundBuffer* sound) {
    if (sound->buffer != nullptr) {
        DWORD status = 0;
        sound->buffer->GetStatus(&status);
        if (status & DSBSTATUS_PLAYING) sound->buffer->Stop();
    }
    CloseWave(&sound->reader);
    if (sound->buffer != nullptr) sound->buffer->Release();
    Unlink(sound);
    free(sound->wideName);
    free(sound->name);
    free(sound);
}

// A load that fails leaves no record behind: a transient failure (a buffer
// DirectSound could not create or lock just then) must not keep the file
// from loading once the panel has reset its sound, so a file without a
// loaded record is read afresh, and reported afresh, at every load.
cSoundBuffer* LoadSound(const char* fileName, int deviceChoice) {
    if (fileName == nullptr) return nullptr;
    wchar_t wideName[TEXT_SIZE] = {};
    if (MultiByteToWideChar(CP_ACP, 0, fileName, -1, wideName, TEXT_SIZE) == 0) wideName[TEXT_SIZE - 1] = 0;
    if (!SoundEngine.ready) InitSoundDevices();

    cSoundBuffer* sound = FindSound(wideName);
    if (sound != nullptr) {
        sound->referenceCount += 1;
        return sound;
    }
    sound = AppendSound(wideName, fileName);
    if (sound == nullptr) return nullptr;
    if (!CreateBuffer(sound, wideName, deviceChoice) || FillSound(sound) != 0) {
        FreeSound(sound);
        return nullptr;
    }
    sound->loaded = 1;
    return sound;
}

cSoundBuffer* ReleaseSound(cSoundBuffer* sound) {
    if (sound == nullptr) return nullptr;
    sound->referenceCount -= 1;
    if (sound->referenceCount > 0 && !SoundEngine.shuttingDown) return nullptr;
    FreeSound(sound);
    return nullptr;
}

// Copies the whole "data" chunk straight from the file's I/O buffer into the
// locked buffer: one copy, no block of its own (a 16 MB sound would otherwise
// be held twice while it loads and copied twice). The reader is rewound for
// the next fill, after a loss.
HRESULT FillSound(cSoundBuffer* sound) {
    void* region = nullptr;
    DWORD regionBytes = 0;
    HRESULT result = sound->buffer ? sound->buffer->Lock(0, sound->sizeBytes, &region, &regionBytes, nullptr, nullptr, 0)
                                   : E_FAIL;
    if (FAILED(result)) {
        if (sound->buffer != nullptr) sound->stoppedAtStart = 0;
        sound->needsRefill = 1;
        ReportDeviceError(L"", result, 9);
        return result;
    }
    // Never more than the buffer, nor more than the region holds.
    UINT countBytes = sound->reader.dataChunk.cksize;
    if (countBytes > sound->sizeBytes) countBytes = sound->sizeBytes;
    if (countBytes > regionBytes) countBytes = regionBytes;
    UINT bytesRead = 0;
    result = ReadWaveData(&sound->reader, countBytes, static_cast<BYTE*>(region), &bytesRead);
    sound->buffer->Unlock(region, bytesRead, nullptr, 0);
    RewindWave(&sound->reader);  // the next fill, if this one failed, starts at the data too
    if (result != 0) {
        sound->needsRefill = 1;
        ReportDeviceError(L"", result, 8);
        return result;
    }
    sound->needsRefill = 0;
    return 0;
}

void LoadEntrySound(int deviceChoice) {
    if (SoundTable == nullptr || currentIndex < 0 || currentIndex > SoundCount) return;
    cSoundEntry* entry = &SoundTable[currentIndex];
    const char* fileName = DetailsOf(*entry).fileName;
    entry->sound = LoadSound(fileName, deviceChoice);
    if (entry->sound == nullptr) {
        entry->failed = 1;
        entry->loaded = 0;
        WriteSoundSlot(*entry, CONTROL_SLOT, errorFlagValue);
        ReportLoadFailure(fileName);
        return;
    }
    entry->loaded = 1;
    entry->failed = 0;
    entry->started = 0;

    cSoundBuffer* sound = entry->sound;
    // Loaded silent while the module silences everything (SetSoundVolume);
    // the entry's own volume comes back with UnmuteAllSounds.
    LastSoundResult = SetSoundVolume(sound, entry->volume);
    if (LastSoundResult != 0) {
        ReportSoundError();
        entry->failed = 1;
        WriteSoundSlot(*entry, CONTROL_SLOT, errorFlagValue);
        return;
    }
    uint32_t rateHz = static_cast<uint32_t>(entry->frequency);  // kept when the read fails
    ReadSoundFrequency(sound, &rateHz);
    entry->frequency = static_cast<int>(rateHz);
    if (entry->variables & HAS_FREQUENCY_VAR) WriteSoundSlot(*entry, FREQUENCY_SLOT, static_cast<double>(rateHz));
}

// [SECTION] Playing ----------------------------------------------------------------------

HRESULT RestoreSound(cSoundBuffer* sound) {
    if (sound->buffer == nullptr) return 0;
    DWORD status = 0;
    HRESULT result = Checked(sound, sound->buffer->GetStatus(&status));
    if (FAILED(result)) return result;
    // A restored buffer whose refill failed holds no samples of the file:
    // playing it as it is would sound whatever the device left there.
    if (!(status & DSBSTATUS_BUFFERLOST)) return sound->needsRefill ? FillSound(sound) : 0;
    sound->stoppedAtStart = 0;

    for (int round = 0; round < RESTORE_ROUNDS; ++round) {
        if (sound->buffer->Restore() == DSERR_BUFFERLOST) Sleep(RESTORE_WAIT_MS);
        result = sound->buffer->Restore();
        if (result == 0) return FillSound(sound);
    }
    return result;
}

int StartSound(cSoundBuffer* sound, int looping) {
    if (sound->buffer == nullptr) return 0;
    sound->stoppedAtStart = 0;  // whether or not it starts: a failed play leaves it unknown
    if (RestoreSound(sound) != 0) return 0;
    return sound->buffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0) == S_OK ? 1 : 0;
}

// Stopping rewinds: a later start plays from the beginning. A buffer known to
// be stopped at its start is left alone, so a sound at rest costs no call at
// every tick. The knowledge is the buffer's, not an entry's: an entry sharing
// the buffer that plays it clears it, and the others' stop then stops it.
void StopSound(cSoundBuffer* sound) {
    if (sound->buffer == nullptr || sound->stoppedAtStart) return;
    HRESULT stopped = sound->buffer->Stop();
    HRESULT rewound = sound->buffer->SetCurrentPosition(0);
    sound->stoppedAtStart = stopped == 0 && rewound == 0 ? 1 : 0;
}

static DWORD BufferStatus(cSoundBuffer* sound) {
    DWORD status = 0;
    if (sound->buffer != nullptr) Checked(sound, sound->buffer->GetStatus(&status));
    if (status & DSBSTATUS_BUFFERLOST) sound->stoppedAtStart = 0;
    return status;
}

int IsSoundPlaying(cSoundBuffer* sound) { return (BufferStatus(sound) & DSBSTATUS_PLAYING) ? 1 : 0; }

int GetSoundPlayState(cSoundBuffer* sound) {
    return static_cast<int>(BufferStatus(sound) & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
}

// [SECTION] Parameters ------------------------------------------------------------------

// The request itself is remembered, not the limited value.
// While the module has silenced its output a sound stays silent whatever
// volume is asked for (a command, a panel's volume variable): the request is
// remembered and comes back with UnmuteAllSounds.
HRESULT SetSoundVolume(cSoundBuffer* sound, int32_t volumeHundredthsDb) {
    if (sound->buffer == nullptr) return E_FAIL;
    int32_t applied = OutputMuted == 1 ? MIN_VOLUME : Limit(volumeHundredthsDb, MIN_VOLUME, MAX_VOLUME);
    HRESULT result = Checked(sound, sound->buffer->SetVolume(applied));
    // A silenced sound whose silence could not be set is remembered silent.
    sound->volume = OutputMuted == 1 && result != 0 ? MIN_VOLUME : volumeHundredthsDb;
    return result;
}

HRESULT SetSoundPan(cSoundBuffer* sound, int32_t panHundredthsDb) {
    if (sound->buffer == nullptr) return E_FAIL;
    return Checked(sound, sound->buffer->SetPan(Limit(panHundredthsDb, MIN_PAN, MAX_PAN)));
}

// 0 keeps the file's own rate; any other rate is held within the device's
// secondary-buffer range.
HRESULT SetSoundFrequency(cSoundBuffer* sound, uint32_t rateHz) {
    static const DSCAPS NoCaps = {};
    const DSCAPS* caps = SoundEngine.deviceCaps ? &SoundEngine.deviceCaps[sound->deviceIndex ? 1 : 0] : &NoCaps;
    if (sound->buffer == nullptr) return E_FAIL;
    if (rateHz != 0) {
        if (rateHz < caps->dwMinSecondarySampleRate) rateHz = caps->dwMinSecondarySampleRate;
        if (rateHz > caps->dwMaxSecondarySampleRate) rateHz = caps->dwMaxSecondarySampleRate;
    }
    return Checked(sound, sound->buffer->SetFrequency(rateHz));
}

HRESULT ReadSoundVolume(cSoundBuffer* sound) {
    if (sound->buffer == nullptr) return E_FAIL;
    LONG volumeHundredthsDb = LastReadVolume;
    HRESULT result = Checked(sound, sound->buffer->GetVolume(&volumeHundredthsDb));
    LastReadVolume = volumeHundredthsDb;
    return result;
}

HRESULT ReadSoundPan(cSoundBuffer* sound) {
    if (sound->buffer == nullptr) return E_FAIL;
    LONG panHundredthsDb = LastReadPan;
    HRESULT result = Checked(sound, sound->buffer->GetPan(&panHundredthsDb));
    LastReadPan = panHundredthsDb;
    return result;
}

HRESULT ReadSoundFrequency(cSoundBuffer* sound, uint32_t* rateHz) {
    if (sound->buffer == nullptr) return E_FAIL;
    DWORD readRateHz = *rateHz;
    HRESULT result = Checked(sound, sound->buffer->GetFrequency(&readRateHz));
    *rateHz = readRateHz;
    return result;
}

// [SECTION] All sounds ----------------------------------------------------------------------

void ShutdownSoundBuffers() {
    SoundEngine.shuttingDown = 1;
    while (SoundEngine.head != nullptr) ReleaseSound(SoundEngine.head);
}

void MuteAllSounds() {
    for (cSoundBuffer* sound = SoundEngine.head; sound != nullptr; sound = sound->next) {
        if (sound->buffer != nullptr) Checked(sound, sound->buffer->SetVolume(MIN_VOLUME));
    }
}

// A remembered request outside DirectSound's range is limited first, since
// DirectSound refuses it and the sound would stay silent.
void UnmuteAllSounds() {
    for (cSoundBuffer* sound = SoundEngine.head; sound != nullptr; sound = sound->next) {
        if (sound->buffer != nullptr) Checked(sound, sound->buffer->SetVolume(Limit(sound->volume, MIN_VOLUME, MAX_VOLUME)));
    }
}
