// The system's own DirectSoundCreate, looked up once in dsound.dll.
// State: its address (null without dsound.dll).
#include "real_directsound.h"

namespace panelhost {

DirectSoundCreateFunction RealCreate() {
    static DirectSoundCreateFunction create = reinterpret_cast<DirectSoundCreateFunction>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("dsound.dll"), "DirectSoundCreate")));
    return create;
}

HRESULT CreateRealDirectSound(LPCGUID guid, LPDIRECTSOUND* device) {
    return RealCreate() ? RealCreate()(guid, device, nullptr) : DSERR_NODRIVER;
}

}  // namespace panelhost
