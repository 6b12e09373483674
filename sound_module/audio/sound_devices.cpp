// The audio engine's devices: the primary and voice DirectSound devices named
// in the user's sound.cfg, their set-up, capability records and shutdown.
// State: SoundEngine (devices, capability records, ready and shutting-down
// flags, and the head and tail of the sound registry kept by sound_buffer.cpp).
#include "sound_devices.h"

#include <stdio.h>   // snprintf
#include <stdlib.h>  // calloc, free
#include <string.h>  // strlen

#include "../state/module_globals.h"
#include "error_reports.h"

cGaugeSoundClass SoundEngine = {};

enum {
    GUID_TEXT_LENGTH = 38,             // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
    PRIMARY_BUFFER_ATTEMPTS = 3,
    PRIMARY_BUFFER_RETRY_MS = 1000,    // after every failed attempt, the last one too
    CAPS_RECORD_BYTES = 96,
};

static const GUID DefaultPlayback = {0xDEF00000, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};
static const GUID DefaultVoicePlayback = {0xDEF00002, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};

// The primary-buffer description and the output format of both devices.
static DSBUFFERDESC PrimaryBufferDescription() {
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(DSBUFFERDESC);
    description.dwFlags = DSBCAPS_PRIMARYBUFFER;
    return description;
}

static const WAVEFORMATEX OutputFormat = {WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};

// [SECTION] sound.cfg -------------------------------------------------------

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An unsigned hexadecimal number from `count` characters at `position`,
// ending early at the first character that is not a hex digit.
static unsigned long HexSlice(const char* text, int position, int count) {
    unsigned long value = 0;
    for (int i = 0; i < count; ++i) {
        int digit = HexDigit(text[position + i]);
        if (digit < 0) break;
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    return value;
}

int ParseDeviceGuid(const char* text, GUID* guid) {
    if (text == nullptr || strlen(text) != GUID_TEXT_LENGTH) return 0;
    static const int Data4Positions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    guid->Data1 = HexSlice(text, 1, 8);
    guid->Data2 = static_cast<unsigned short>(HexSlice(text, 10, 4));
    guid->Data3 = static_cast<unsigned short>(HexSlice(text, 15, 4));
    for (int i = 0; i < 8; ++i) guid->Data4[i] = static_cast<unsigned char>(HexSlice(text, Data4Positions[i], 2));
    return 1;
}

// "%APPDATA%\kvz_sound\sound.cfg"; false when APPDATA is not defined or the
// path does not fit, and then no file is read.
static bool SettingsPath(char (&path)[TEXT_SIZE]) {
    char folder[TEXT_SIZE] = {};
    DWORD length = GetEnvironmentVariableA("APPDATA", folder, TEXT_SIZE);
    if (length == 0 || length >= TEXT_SIZE) return false;
    int written = snprintf(path, TEXT_SIZE, "%s\\kvz_sound\\sound.cfg", folder);
    return written > 0 && written < TEXT_SIZE;
}

// The device GUID of one role; a missing, malformed or zero value gives the
// role's default device.
static GUID DeviceGuid(const char* key, const GUID& fallback) {
    char path[TEXT_SIZE] = {};
    char value[TEXT_SIZE] = {};
    if (SettingsPath(path)) GetPrivateProfileStringA("DEVICE", key, "", value, TEXT_SIZE, path);
    GUID guid = {};
    if (!ParseDeviceGuid(value, &guid) || guid.Data1 == 0) return fallback;
    return guid;
}

// [SECTION] Device set-up -----------------------------------------------------

template <typename T>
static void ReleaseInterface(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// The chosen device, or once more the role's default device.
static HRESULT CreateDevice(GUID guid, const GUID& fallback, IDirectSound** device) {
    *device = nullptr;
    HRESULT result = DirectSoundCreate(&guid, device, nullptr);
    if (SUCCEEDED(result)) return result;
    *device = nullptr;
    guid = fallback;
    result = DirectSoundCreate(&guid, device, nullptr);
    if (FAILED(result)) *device = nullptr;
    return result;
}

static HRESULT CreatePrimaryBufferWithRetries(IDirectSound* device, IDirectSoundBuffer** buffer) {
    DSBUFFERDESC description = PrimaryBufferDescription();
    HRESULT result = E_FAIL;
    for (int attempt = 0; attempt < PRIMARY_BUFFER_ATTEMPTS; ++attempt) {
        *buffer = nullptr;
        result = device->CreateSoundBuffer(&description, buffer, nullptr);
        if (result >= 0) break;
        Sleep(PRIMARY_BUFFER_RETRY_MS);
    }
    if (FAILED(result)) *buffer = nullptr;
    return result;
}

static void ReadCaps(IDirectSound* device, int index) {
    DSCAPS* caps = &SoundEngine.deviceCaps[index];
    ZeroMemory(caps, sizeof(DSCAPS));
    caps->dwSize = CAPS_RECORD_BYTES;
    device->GetCaps(caps);
}

// Fails with the location's box, the result code passed on.
static HRESULT Report(HRESULT result, int location) {
    ReportDeviceError(L"", result, location);
    return result;
}

static HRESULT SetUpPrimaryDevice() {
    GUID guid = DeviceGuid("PrimaryDevice", DefaultPlayback);
    ReleaseInterface(SoundEngine.primaryDevice);
    HRESULT result = CreateDevice(guid, DefaultPlayback, &SoundEngine.primaryDevice);
    if (FAILED(result)) return Report(result, 10);

    result = SoundEngine.primaryDevice->SetCooperativeLevel(FindWindowW(L"FS98MAIN", nullptr), DSSCL_PRIORITY);
    if (result != 0) return Report(result, 11);

    IDirectSoundBuffer* primaryBuffer = nullptr;
    result = CreatePrimaryBufferWithRetries(SoundEngine.primaryDevice, &primaryBuffer);
    // DS_NO_VIRTUALIZATION is a success: the buffer exists, without 3D virtualisation.
    if (result != S_OK && result != DS_NO_VIRTUALIZATION) {
        ReleaseInterface(primaryBuffer);
        return Report(result, 12);
    }
    result = primaryBuffer->SetFormat(&OutputFormat);
    if (FAILED(result)) {
        ReleaseInterface(primaryBuffer);
        return Report(result, 120);
    }
    ReadCaps(SoundEngine.primaryDevice, 0);
    ReleaseInterface(primaryBuffer);
    return 0;
}

// A voice device that refuses the cooperative level or its primary buffer
// leaves the voice role empty without a box; voice sounds then play on the
// primary device.
static HRESULT SetUpVoiceDevice() {
    GUID guid = DeviceGuid("VoiceDevice", DefaultVoicePlayback);
    ReleaseInterface(SoundEngine.voiceDevice);
    HRESULT result = CreateDevice(guid, DefaultVoicePlayback, &SoundEngine.voiceDevice);
    if (FAILED(result)) return Report(result, 13);

    IDirectSoundBuffer* primaryBuffer = nullptr;
    DSBUFFERDESC description = PrimaryBufferDescription();
    result = SoundEngine.voiceDevice->SetCooperativeLevel(FindWindowW(L"FS98MAIN", nullptr), DSSCL_PRIORITY);
    if (SUCCEEDED(result)) result = SoundEngine.voiceDevice->CreateSoundBuffer(&description, &primaryBuffer, nullptr);
    if (FAILED(result)) {
        primaryBuffer = nullptr;
        ReleaseInterface(SoundEngine.voiceDevice);
        return 0;
    }
    result = primaryBuffer->SetFormat(&OutputFormat);
    if (FAILED(result)) {
        ReleaseInterface(primaryBuffer);
        return Report(result, 130);
    }
    ReadCaps(SoundEngine.voiceDevice, 1);
    ReleaseInterface(primaryBuffer);
    return 0;
}

HRESULT InitSoundDevices() {
    SoundEngine.ready = 0;  // until this run reaches its end
    SoundEngine.shuttingDown = 0;
    free(SoundEngine.deviceCaps);
    SoundEngine.deviceCaps = static_cast<DSCAPS*>(calloc(2, sizeof(DSCAPS)));
    if (SoundEngine.deviceCaps == nullptr) return E_OUTOFMEMORY;

    HRESULT result = SetUpPrimaryDevice();
    if (result != 0) return result;
    result = SetUpVoiceDevice();
    if (result != 0) return result;
    SoundEngine.ready = 1;
    return 0;
}

int IsVoiceAvailable() {
    if (!SoundEngine.ready) InitSoundDevices();
    return SoundEngine.voiceDevice != nullptr && SoundEngine.voiceDevice != SoundEngine.primaryDevice ? 1 : 0;
}

// The sounds go first (ShutdownSoundBuffers, called by the owner of both):
// every buffer belongs to one of these devices.
HRESULT ShutdownSoundDevices() {
    SoundEngine.shuttingDown = 1;
    ReleaseInterface(SoundEngine.primaryDevice);
    ReleaseInterface(SoundEngine.voiceDevice);
    free(SoundEngine.deviceCaps);
    SoundEngine.deviceCaps = nullptr;
    SoundEngine.ready = 0;
    return 0;
}
