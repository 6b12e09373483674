// The audio engine's devices.
// (Placeholder until the audio work lands: no device ever comes up.)
#include "sound_devices.h"

cGaugeSoundClass SoundEngine = {};

HRESULT InitSoundDevices() { return E_FAIL; }
int IsVoiceAvailable() { return 0; }
HRESULT ShutdownSoundDevices() { return 0; }
int ParseDeviceGuid(const char*, GUID*) { return 0; }
