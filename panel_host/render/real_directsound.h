// The system's own DirectSoundCreate, found in dsound.dll at run time (the
// host links no dsound): the monitor plays the render on it, and the host's
// DirectSound wraps it or hands it back to a module. Owns the looked-up address.
#pragma once

#include <windows.h>
#include <dsound.h>

namespace panelhost {

typedef HRESULT(WINAPI* DirectSoundCreateFunction)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);

// Null without dsound.dll.
DirectSoundCreateFunction RealCreate();
// The system's own DirectSoundCreate, unrecorded (DSERR_NODRIVER without dsound.dll).
HRESULT CreateRealDirectSound(LPCGUID guid, LPDIRECTSOUND* device);

}  // namespace panelhost
