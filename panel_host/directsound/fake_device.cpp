// The host's device object: every call recorded and open to failure; over a
// real device it passes them on, rendered it answers as DirectSound would
// and makes rendered buffers.
#include "fake_dsound_internal.h"

namespace panelhost {

enum : DWORD {
    // What a software device offers: primary mono and stereo, 8 and 16 bits,
    // any secondary rate in the range, secondary mono and stereo, 8 and 16 bits.
    RENDERED_DEVICE_CAPS = 0xF5F,
};

class FakeDevice final : public HostObject<IDirectSound, FakeDevice> {
public:
    static constexpr GUID Iid = {0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

    FakeDevice(IDirectSound* real, int number) : HostObject(real), number_(number) { Fake().devices.push_back(this); }
    int Number() const { return number_; }
    void LetGo() { Forget(Fake().devices, this); }

    HRESULT WINAPI CreateSoundBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER out,
                                     IUnknown* outer) override {
        // A null description counts as a secondary buffer of 0 bytes, so that the call can still
        // be recorded before the lambda refuses it.
        bool primary = description != nullptr && (description->dwFlags & DSBCAPS_PRIMARYBUFFER);
        DsCall call = primary ? DsCall::CreatePrimaryBuffer : DsCall::CreateSecondaryBuffer;
        int64_t bytes = description ? description->dwBufferBytes : 0;
        // Cleared outside the lambda, so the caller sees null even when a failure rule answers and
        // the lambda never runs.
        if (out) *out = nullptr;
        return Outcome(call, number_, number_, bytes, [&]() -> HRESULT {
            if (out == nullptr || description == nullptr) return DSERR_INVALIDPARAM;
            // CreateRendered reads description and writes out without checking them, so it must
            // come after the null test above.
            if (real_ == nullptr) return CreateRendered(description, primary, out);
            IDirectSoundBuffer* real = nullptr;
            HRESULT result = real_->CreateSoundBuffer(description, &real, outer);
            // Both odd pairings are handled: a failure that still gave a buffer releases it, and a
            // success that gave none becomes E_POINTER.
            if (FAILED(result) || real == nullptr) {
                if (real != nullptr) real->Release();
                return FAILED(result) ? result : E_POINTER;
            }
            // Followed in the render too, when it asks and the format is one DirectSound plays.
            SampleLayout layout;
            // A format the render cannot follow does not fail the call here, since the real device
            // has already accepted it; the buffer just gets no layout. In CreateRendered the same
            // judgement refuses the buffer.
            bool followed = !primary && Fake().followInRender &&
                            JudgeSecondaryFormat(description->lpwfxFormat, description->dwBufferBytes, nullptr,
                                                 &layout) == DS_OK;
            *out = NewFakeBuffer(real, ++Fake().lastBuffer, number_, primary, description, followed ? &layout : nullptr);
            // Must follow NewFakeBuffer's line, where lastBuffer is raised: NoteOrigin files its
            // entries under that number.
            if (!primary) NoteOrigin(description);
            // Returns result and not DS_OK, so a success code of the real device other than DS_OK
            // reaches the caller.
            return *out != nullptr ? result : DSERR_OUTOFMEMORY;
        });
    }
    HRESULT WINAPI GetCaps(LPDSCAPS caps) override {
        return Outcome(DsCall::GetCaps, number_, number_, 0, [&]() -> HRESULT {
            if (real_) return real_->GetCaps(caps);
            // DirectSound has the caller fill in dwSize first. The zeroing below wipes it, so it
            // is set again, and the fields not named here stay 0.
            if (caps == nullptr || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
            ZeroMemory(caps, sizeof(DSCAPS));
            caps->dwSize = sizeof(DSCAPS);
            caps->dwFlags = RENDERED_DEVICE_CAPS;
            caps->dwMinSecondarySampleRate = DS_MIN_RATE_HZ;
            caps->dwMaxSecondarySampleRate = DS_MAX_RATE_HZ;
            return DS_OK;
        });
    }
    // Refused in both modes and outside Outcome, so it leaves no record and no failure rule
    // applies.
    HRESULT WINAPI DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPLPDIRECTSOUNDBUFFER out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT WINAPI SetCooperativeLevel(HWND window, DWORD level) override {
        HRESULT result = Outcome(DsCall::SetCooperativeLevel, number_, number_, level, [&]() -> HRESULT {
            if (real_) return real_->SetCooperativeLevel(window, level);
            // The levels run from DSSCL_NORMAL (1) to DSSCL_WRITEPRIMARY (4), so 0 and 5 are
            // refused. The window is not checked when rendered.
            return level >= DSSCL_NORMAL && level <= DSSCL_WRITEPRIMARY ? DS_OK : DSERR_INVALIDPARAM;
        });
        // Outcome has no parameter for the window, so it is added to the newest record, which has
        // to be this call's own.
        Fake().calls.back().window = window;
        return result;
    }
    HRESULT WINAPI Compact() override { return real_ ? real_->Compact() : DS_OK; }
    HRESULT WINAPI GetSpeakerConfig(LPDWORD config) override {
        if (real_) return real_->GetSpeakerConfig(config);
        if (config == nullptr) return DSERR_INVALIDPARAM;
        *config = DSSPEAKER_STEREO;
        return DS_OK;
    }
    // Rendered, the value is accepted and dropped: GetSpeakerConfig goes on answering stereo.
    HRESULT WINAPI SetSpeakerConfig(DWORD config) override { return real_ ? real_->SetSpeakerConfig(config) : DS_OK; }
    HRESULT WINAPI Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }

private:
    // A primary buffer takes no memory and no format of its own; a secondary
    // one only what DirectSound plays.
    // The secondary buffer just made: the file it is for and the rate it was made at.
    static void NoteOrigin(LPCDSBUFFERDESC description) {
        // openedFile is not cleared by this, so two buffers made after one open both get that
        // file.
        Fake().bufferFiles[Fake().lastBuffer] = Fake().openedFile;
        Fake().bufferRates[Fake().lastBuffer] = description->lpwfxFormat ? description->lpwfxFormat->nSamplesPerSec : 0;
    }
    // A refused request returns before lastBuffer is raised and so uses up no number. Primary and
    // secondary buffers share one count: a primary numbered 1 is followed by a secondary numbered
    // 2, and only 2 gets a file and a rate.
    HRESULT CreateRendered(LPCDSBUFFERDESC description, bool primary, LPLPDIRECTSOUNDBUFFER out) {
        if (primary) {
            if (description->dwBufferBytes != 0 || description->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
            *out = NewFakeBuffer(nullptr, ++Fake().lastBuffer, number_, true, description, nullptr);
            return DS_OK;
        }
        SampleLayout layout;
        HRESULT judged = JudgeSecondaryFormat(description->lpwfxFormat, description->dwBufferBytes, nullptr, &layout);
        if (judged != DS_OK) return judged;
        *out = NewFakeBuffer(nullptr, ++Fake().lastBuffer, number_, false, description, &layout);
        NoteOrigin(description);
        return *out != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
    }

    int number_;
};

IDirectSound* NewFakeDevice(IDirectSound* real, int number) { return new FakeDevice(real, number); }

int FakeDeviceNumberOf(IDirectSound* device) {
    for (FakeDevice* fake : Fake().devices) {
        // Only addresses are compared and device is never dereferenced, so any pointer may be
        // asked about, even one already released.
        if (static_cast<IDirectSound*>(fake) == device) return fake->Number();
    }
    return 0;
}

}  // namespace panelhost
