// The host's buffer object: every call recorded and open to failure. Over a
// real buffer it passes each call on (and, when followed, mirrors what the
// module asked into its voice); rendered, it is the buffer itself, answered
// from its voice on the render's clock.
#include <string.h>  // memcpy, memset

#include <memory>

#include "fake_dsound_internal.h"
#include "../render/sound_render.h"

namespace panelhost {

// A primary buffer's format before any SetFormat.
static WAVEFORMATEX PrimaryFormatAtStart() {
    // Two channels of one byte make a block of 2 bytes, hence twice the rate in bytes a second.
    // These fields must agree with each other, as GetFormat hands them out as they stand.
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = DS_DEFAULT_PRIMARY_RATE_HZ;
    format.wBitsPerSample = 8;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = DS_DEFAULT_PRIMARY_RATE_HZ * 2;
    return format;
}

enum {
    LOST_PATTERN = 0x5A,          // what a lost real buffer's samples turn into
    WRITE_LEAD_PER_SECOND = 100,  // a playing buffer's write cursor runs 10 ms ahead of its play cursor
};

class FakeBuffer final : public HostObject<IDirectSoundBuffer, FakeBuffer> {
public:
    static constexpr GUID Iid = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

    FakeBuffer(IDirectSoundBuffer* real, int number, int device, bool primary, const DSBUFFERDESC* description)
        : HostObject(real), number_(number), device_(device), primary_(primary),
          flags_(description ? description->dwFlags : 0) {
        Fake().buffers.push_back(this);
    }
    // A voice in the render; false when there is no memory for its samples.
    bool GiveVoice(const DSBUFFERDESC* description, const SampleLayout& layout) {
        voice_.reset(new RenderVoice());
        DWORD bytes = BufferBytesTaken(description->dwBufferBytes, description->lpwfxFormat->nBlockAlign);
        if (!SetUpVoice(voice_.get(), description->lpwfxFormat, layout, bytes)) {
            voice_.reset();
            return false;
        }
        voice_->number = number_;
        AddVoice(voice_.get());
        return true;
    }
    int Number() const { return number_; }

    // Loses the buffer: the voice is told, and a real buffer is stopped and its samples
    // overwritten, so that one restored but not refilled does not play its old sound. These calls
    // go to real_ directly, so they are not recorded as the module's.
    void MarkLost() {
        lost_ = true;
        if (voice_) LoseVoice(voice_.get());
        if (real_ == nullptr) return;
        real_->Stop();
        // A primary buffer is only stopped; its memory is not written to.
        if (primary_) return;
        void* first = nullptr;
        void* second = nullptr;
        DWORD firstBytes = 0;
        DWORD secondBytes = 0;
        // When the lock fails the samples stay as they were, but lost_ is already set and makes
        // Lock and Play refuse.
        if (FAILED(real_->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER))) return;
        if (first) memset(first, LOST_PATTERN, firstBytes);
        if (second) memset(second, LOST_PATTERN, secondBytes);
        real_->Unlock(first, firstBytes, second, secondBytes);
    }

    void LetGo() {
        Forget(Fake().buffers, this);
        if (voice_) RemoveVoice(voice_.get());
    }

    HRESULT WINAPI GetCaps(LPDSBCAPS caps) override {
        if (real_) return real_->GetCaps(caps);
        if (caps == nullptr || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
        caps->dwFlags = CapsFlags();
        caps->dwBufferBytes = voice_ ? voice_->sizeBytes : 0;
        caps->dwUnlockTransferRate = 0;
        caps->dwPlayCpuOverhead = 0;
        return DS_OK;
    }
    HRESULT WINAPI GetCurrentPosition(LPDWORD play, LPDWORD write) override {
        if (real_) return real_->GetCurrentPosition(play, write);
        // A rendered primary buffer has no voice and reports position 0 for both cursors.
        DWORD at = voice_ ? VoicePositionBytes(*voice_) : 0;
        DWORD ahead = at;
        if (voice_ && voice_->playing && voice_->sizeBytes > 0) {
            // At 22050 Hz in 16-bit mono, 22050 / 100 is 220 frames, times 2 bytes is 440 bytes
            // ahead. Dividing first keeps the lead a whole number of blocks, and the remainder
            // wraps it round the buffer's end.
            ahead = (at + voice_->rateHz / WRITE_LEAD_PER_SECOND * voice_->blockAlign) % voice_->sizeBytes;
        }
        if (play) *play = at;
        if (write) *write = ahead;
        return DS_OK;
    }
    HRESULT WINAPI GetFormat(LPWAVEFORMATEX format, DWORD sizeBytes, LPDWORD written) override {
        if (real_) return real_->GetFormat(format, sizeBytes, written);
        const BYTE* block = voice_ ? voice_->format.data() : reinterpret_cast<const BYTE*>(&primaryFormat_);
        DWORD bytes = voice_ ? static_cast<DWORD>(voice_->format.size()) : sizeof(primaryFormat_);
        // Given before the format is looked at, so a caller can pass a null format to learn the
        // size and then call again with enough room. A voice's block can be longer than
        // WAVEFORMATEX.
        if (written) *written = bytes;
        if (format == nullptr) return written ? DS_OK : DSERR_INVALIDPARAM;
        if (sizeBytes < bytes) return DSERR_INVALIDPARAM;
        memcpy(format, block, bytes);
        return DS_OK;
    }
    HRESULT WINAPI GetVolume(LPLONG volumeHundredthsDb) override {
        // Run has finished, and the body has written the value, before Answered looks at it. The
        // same holds for the other reads below.
        return Answered(Run(DsCall::GetVolume, 0, [&]() -> HRESULT {
                            if (real_) return real_->GetVolume(volumeHundredthsDb);
                            return Read(volumeHundredthsDb, voice_ ? voice_->volume : 0, DSBCAPS_CTRLVOLUME);
                        }),
                        volumeHundredthsDb);
    }
    HRESULT WINAPI GetPan(LPLONG panHundredthsDb) override {
        return Answered(Run(DsCall::GetPan, 0, [&]() -> HRESULT {
                            if (real_) return real_->GetPan(panHundredthsDb);
                            return Read(panHundredthsDb, voice_ ? voice_->pan : 0, DSBCAPS_CTRLPAN);
                        }),
                        panHundredthsDb);
    }
    HRESULT WINAPI GetFrequency(LPDWORD rateHz) override {
        return Answered(Run(DsCall::GetFrequency, 0, [&]() -> HRESULT {
                            if (real_) return real_->GetFrequency(rateHz);
                            return Read(rateHz, voice_ ? voice_->rateHz : 0, DSBCAPS_CTRLFREQUENCY);
                        }),
                        rateHz);
    }
    HRESULT WINAPI GetStatus(LPDWORD status) override {
        return Answered(Run(DsCall::GetStatus, 0, [&]() -> HRESULT {
                            // Control 0 means that no creation flag is needed to ask for the
                            // status.
                            if (real_ == nullptr) return Read(status, Status(), 0);
                            HRESULT result = real_->GetStatus(status);
                            // The real buffer knows nothing of a loss made up here, so its status
                            // is replaced whole and its playing and looping bits go too.
                            if (SUCCEEDED(result) && status != nullptr && lost_) *status = DSBSTATUS_BUFFERLOST;
                            return result;
                        }),
                        status);
    }
    HRESULT WINAPI Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
    HRESULT WINAPI Lock(DWORD offset, DWORD bytes, LPVOID* first, LPDWORD firstBytes, LPVOID* second,
                        LPDWORD secondBytes, DWORD flags) override {
        return Run(DsCall::Lock, bytes, [&]() -> HRESULT {
            // Refused inside the body, so the refusal passes through Outcome as other results do.
            // A loss that Run has just caused shows in this same call.
            if (lost_) return DSERR_BUFFERLOST;
            if (real_ == nullptr) return LockVoice(offset, bytes, first, firstBytes, second, secondBytes, flags);
            HRESULT result = real_->Lock(offset, bytes, first, firstBytes, second, secondBytes, flags);
            if (SUCCEEDED(result) && first != nullptr) {
                // Kept for FollowWrite, which is given only pointers at Unlock and has to know
                // where in the buffer they lie. Locking the entire buffer starts at 0, whatever
                // offset was passed.
                lockedOffset_ = flags & DSBLOCK_ENTIREBUFFER ? 0 : offset;
                lockedFirst_ = *first;
            }
            return result;
        });
    }
    HRESULT WINAPI Play(DWORD reserved, DWORD priority, DWORD flags) override {
        return Run(DsCall::Play, flags, [&]() -> HRESULT {
            if (lost_) return DSERR_BUFFERLOST;
            HRESULT result = real_ ? real_->Play(reserved, priority, flags) : DS_OK;
            // The voice follows only a success, so it does not start when the real buffer refused
            // to play. A rendered primary buffer has no voice and simply answers DS_OK.
            if (SUCCEEDED(result) && voice_) {
                voice_->playing = true;
                voice_->looping = (flags & DSBPLAY_LOOPING) != 0;
            }
            return result;
        });
    }
    HRESULT WINAPI SetCurrentPosition(DWORD position) override {
        return Run(DsCall::SetCurrentPosition, position, [&]() -> HRESULT {
            HRESULT result = real_ ? real_->SetCurrentPosition(position) : DS_OK;
            if (SUCCEEDED(result) && voice_) SetVoicePosition(voice_.get(), position);
            return result;
        });
    }
    HRESULT WINAPI SetFormat(LPCWAVEFORMATEX format) override {
        return Run(DsCall::SetFormat, format ? format->nSamplesPerSec : 0, [&]() -> HRESULT {
            HRESULT result = real_ ? real_->SetFormat(format) : JudgePrimaryFormat(format);
            // Reported back by GetFormat as DirectSound does; the render mixes at the device's rate whatever it says.
            if (SUCCEEDED(result) && primary_) primaryFormat_ = *format;
            return result;
        });
    }
    HRESULT WINAPI SetVolume(LONG volumeHundredthsDb) override {
        return Run(DsCall::SetVolume, volumeHundredthsDb, [&]() -> HRESULT {
            // Judged looks at the control first: a rendered buffer made without DSBCAPS_CTRLVOLUME
            // answers DSERR_CONTROLUNAVAIL even to a volume out of range.
            HRESULT result = real_ ? real_->SetVolume(volumeHundredthsDb)
                                   : Judged(JudgeVolume(volumeHundredthsDb), DSBCAPS_CTRLVOLUME);
            if (SUCCEEDED(result) && voice_) voice_->volume = volumeHundredthsDb;
            return result;
        });
    }
    HRESULT WINAPI SetPan(LONG panHundredthsDb) override {
        return Run(DsCall::SetPan, panHundredthsDb, [&]() -> HRESULT {
            // The range is judged before the control, as Wine's DirectSound does.
            HRESULT judged = JudgePan(panHundredthsDb);
            HRESULT result = real_ ? real_->SetPan(panHundredthsDb)
                                   : FAILED(judged) ? judged : Judged(judged, DSBCAPS_CTRLPAN);
            if (SUCCEEDED(result) && voice_) voice_->pan = panHundredthsDb;
            return result;
        });
    }
    HRESULT WINAPI SetFrequency(DWORD rateHz) override {
        return Run(DsCall::SetFrequency, rateHz, [&]() -> HRESULT {
            HRESULT result =
                real_ ? real_->SetFrequency(rateHz) : Judged(JudgeFrequency(rateHz), DSBCAPS_CTRLFREQUENCY);
            // The voice keeps what RateTaken makes of the rate asked for and its own rate, not the
            // bare argument.
            if (SUCCEEDED(result) && voice_) voice_->rateHz = RateTaken(rateHz, voice_->ownRateHz);
            return result;
        });
    }
    HRESULT WINAPI Stop() override {
        return Run(DsCall::Stop, 0, [&]() -> HRESULT {
            HRESULT result = real_ ? real_->Stop() : DS_OK;
            if (SUCCEEDED(result) && voice_) voice_->playing = false;
            return result;
        });
    }
    HRESULT WINAPI Unlock(LPVOID first, DWORD firstBytes, LPVOID second, DWORD secondBytes) override {
        return Run(DsCall::Unlock, firstBytes, [&]() -> HRESULT {
            if (real_ == nullptr) return UnlockVoice(first, firstBytes, second, secondBytes);
            // Must come before the real Unlock, after which the regions may no longer be read.
            if (voice_) FollowWrite(first, firstBytes, second, secondBytes);
            return real_->Unlock(first, firstBytes, second, secondBytes);
        });
    }
    HRESULT WINAPI Restore() override {
        return Run(DsCall::Restore, 0, [&]() -> HRESULT {
            lost_ = false;
            if (voice_) voice_->lost = false;
            return real_ ? real_->Restore() : DS_OK;
        });
    }

private:
    template <typename F>
    HRESULT Run(DsCall call, int64_t argument, F body) {
        // The conditions come before Hit, so chance is consulted only for a call that can lose the
        // buffer: not on a primary one, nor on one already lost. Unlock is left out, since
        // MarkLost would lock the real buffer again while the module still holds its region. The
        // loss precedes the body, so a Play hit here returns DSERR_BUFFERLOST itself.
        if (!primary_ && !lost_ && call != DsCall::Unlock && Fake().random.Hit()) {
            MarkLost();
            ++Fake().random.counts.lost;
        }
        return Outcome(call, number_, device_, argument, body);
    }
    // A read that succeeded records the value it gave in its record's argument.
    template <typename T>
    static HRESULT Answered(HRESULT result, const T* value) {
        // Relies on this call's record being the last one, so nothing that records may come
        // between Run and this line.
        if (SUCCEEDED(result) && value != nullptr) Fake().calls.back().argument = static_cast<int64_t>(*value);
        ForgetRepeatedRead();
        return result;
    }

    // A buffer placed by the driver is mixed in software: DirectSound says so
    // in its caps and, for one whose place was deferred to its Play, in its
    // status while it plays.
    DWORD CapsFlags() const {
        return flags_ & DSBCAPS_LOCHARDWARE ? flags_ : flags_ | DSBCAPS_LOCSOFTWARE;
    }
    DWORD Status() const {
        // Without a voice, as for a rendered primary buffer, there is nothing playing or lost to
        // report.
        if (!voice_) return 0;
        DWORD status = VoiceStatus(*voice_);
        // Added only while it plays, because a deferred buffer gets its place at Play.
        if ((status & DSBSTATUS_PLAYING) && (flags_ & DSBCAPS_LOCDEFER)) status |= DSBSTATUS_LOCSOFTWARE;
        return status;
    }

    // A control the buffer was not made with is not there to read or set.
    HRESULT Judged(HRESULT judged, DWORD control) const {
        // A missing control overrides the verdict passed in, good or bad; control 0 skips the
        // test.
        if (control != 0 && (flags_ & control) == 0) return DSERR_CONTROLUNAVAIL;
        return judged;
    }
    template <typename T, typename V>
    HRESULT Read(T* out, V value, DWORD control) const {
        // Tested before the control, so a null pointer gives DSERR_INVALIDPARAM even on a buffer
        // that lacks the control. On a refusal the caller's variable is left as it was.
        if (out == nullptr) return DSERR_INVALIDPARAM;
        HRESULT result = Judged(DS_OK, control);
        if (SUCCEEDED(result)) *out = static_cast<T>(value);
        return result;
    }

    // What a primary buffer plays: PCM of one or two channels, 8 or 16 bits.
    HRESULT JudgePrimaryFormat(LPCWAVEFORMATEX format) const {
        // Only a primary buffer's format can be set, so a secondary one is refused before its
        // argument is looked at.
        if (!primary_) return DSERR_INVALIDCALL;
        if (format == nullptr) return DSERR_INVALIDPARAM;
        bool pcm = format->wFormatTag == WAVE_FORMAT_PCM && (format->nChannels == 1 || format->nChannels == 2) &&
                   (format->wBitsPerSample == 8 || format->wBitsPerSample == 16);
        bool rate = format->nSamplesPerSec >= DS_MIN_RATE_HZ && format->nSamplesPerSec <= DS_MAX_RATE_HZ;
        return pcm && rate ? DS_OK : DSERR_BADFORMAT;
    }

    HRESULT LockVoice(DWORD offset, DWORD bytes, LPVOID* first, LPDWORD firstBytes, LPVOID* second,
                      LPDWORD secondBytes, DWORD flags) {
        if (first == nullptr || firstBytes == nullptr) return DSERR_INVALIDPARAM;
        if (!voice_) return DSERR_PRIOLEVELNEEDED;  // a primary buffer's memory is the device's own
        DWORD sizeBytes = voice_->sizeBytes;
        // Here real_ is null, so this is the cursor worked out from the voice. GetCurrentPosition
        // does not go through Run, so a Lock leaves no second record.
        if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
        // Applied after the write cursor flag, so with both flags the whole buffer is locked from
        // 0.
        if (flags & DSBLOCK_ENTIREBUFFER) offset = 0, bytes = sizeBytes;
        if (offset >= sizeBytes || bytes > sizeBytes) return DSERR_INVALIDPARAM;
        // A region that runs past the end is split. In a buffer of 1000 bytes, 300 from offset 900
        // give 100 at 900 and the other 200 from the start. Comparing with the room left avoids
        // adding offset and bytes, which could overflow.
        DWORD head = bytes <= sizeBytes - offset ? bytes : sizeBytes - offset;
        *first = voice_->memory.get() + offset;
        *firstBytes = head;
        if (second) *second = head < bytes ? voice_->memory.get() : nullptr;
        if (secondBytes) *secondBytes = bytes - head;
        return DS_OK;
    }
    // Where a region handed out by Lock lies in the voice's memory; false when it is not one of them.
    bool Region(LPVOID at, DWORD bytes, DWORD* offset) const {
        const BYTE* base = voice_->memory.get();
        const BYTE* p = static_cast<const BYTE*>(at);
        // The pointer is placed between the ends first, so the difference that follows is not
        // negative. A region of no bytes at the very end is accepted.
        if (p < base || p > base + voice_->sizeBytes || bytes > static_cast<DWORD>(base + voice_->sizeBytes - p)) {
            return false;
        }
        *offset = static_cast<DWORD>(p - base);
        return true;
    }
    HRESULT UnlockVoice(LPVOID first, DWORD firstBytes, LPVOID second, DWORD secondBytes) {
        if (!voice_) return DSERR_INVALIDPARAM;
        // The samples are mixed where they were written: only the regions are checked.
        DWORD offset = 0;
        // The offset is worked out but not used: the regions only have to lie within the voice's
        // memory, whether or not they match the last Lock.
        if (first == nullptr || !Region(first, firstBytes, &offset)) return DSERR_INVALIDPARAM;
        if (second != nullptr && !Region(second, secondBytes, &offset)) return DSERR_INVALIDPARAM;
        return DS_OK;
    }
    // A followed real buffer: what the module wrote into its regions, copied
    // into the voice before the real buffer takes it back.
    void FollowWrite(LPVOID first, DWORD firstBytes, LPVOID second, DWORD secondBytes) {
        // Only the pointer the last Lock gave has a known offset; samples from elsewhere are not
        // copied, though the real Unlock still gets the call.
        if (first == nullptr || first != lockedFirst_) return;
        Copy(first, lockedOffset_, firstBytes);
        // The second part of a lock is what wrapped round, so it starts at the buffer's beginning.
        if (second != nullptr) Copy(second, 0, secondBytes);
    }
    void Copy(LPVOID from, DWORD offset, DWORD bytes) {
        if (offset >= voice_->sizeBytes) return;
        // The real buffer and the voice may differ in size, so the copy stops at the voice's end:
        // with 1000 bytes, 300 at offset 900 copy only 100. The test above keeps this subtraction
        // from wrapping.
        if (bytes > voice_->sizeBytes - offset) bytes = voice_->sizeBytes - offset;
        memcpy(voice_->memory.get() + offset, from, bytes);
    }

    int number_;
    int device_;
    bool primary_;
    DWORD flags_;
    bool lost_ = false;
    std::unique_ptr<RenderVoice> voice_;  // rendered or followed secondary buffers
    WAVEFORMATEX primaryFormat_ = PrimaryFormatAtStart();
    LPVOID lockedFirst_ = nullptr;         // a followed buffer's last Lock
    DWORD lockedOffset_ = 0;
};

IDirectSoundBuffer* NewFakeBuffer(IDirectSoundBuffer* real, int number, int device, bool primary,
                                  const DSBUFFERDESC* description, const SampleLayout* layout) {
    FakeBuffer* buffer = new FakeBuffer(real, number, device, primary, description);
    // No layout means no voice: the buffer then only passes calls on, or is a primary one. With a
    // layout a description is needed too, since GiveVoice reads its format and size.
    if (layout == nullptr || buffer->GiveVoice(description, *layout)) return buffer;
    // Drops the only reference, which also takes the half-made buffer off the list.
    buffer->Release();  // and the real one with it
    return nullptr;
}

FakeBuffer* FindFakeBuffer(IDirectSoundBuffer* buffer) {
    for (FakeBuffer* fake : Fake().buffers) {
        // Compares addresses and never calls through the pointer given, so one that is not in the
        // list, null included, simply gives null.
        if (static_cast<IDirectSoundBuffer*>(fake) == buffer) return fake;
    }
    return nullptr;
}

int FakeBufferNumberOf(const FakeBuffer* buffer) { return buffer->Number(); }

IDirectSoundBuffer* FakeBufferInterface(FakeBuffer* buffer) { return buffer; }

void MarkFakeBufferLost(FakeBuffer* buffer) { buffer->MarkLost(); }

}  // namespace panelhost
