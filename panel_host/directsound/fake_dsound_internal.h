// What the host's DirectSound objects share between their files: the failure
// rules, the call records, the live objects and how they play (wrapping the
// real DirectSound, or rendered without it). Grouped by the file that defines them.
#pragma once

#include <windows.h>
#include <dsound.h>

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "fake_dsound.h"
#include "../render/render_voice.h"

namespace panelhost {

class FakeDevice;
class FakeBuffer;

struct FailRule {
    bool active = false;
    HRESULT code = 0;
    int skip = 0;
    int count = 0;  // -1: for ever
};

// The random failures of a run under load (FailDsCallsAtRandom).
struct RandomRule {
    int percent = 0;
    uint64_t state = 0;
    bool keepRecords = true;
    RandomFailureCounts counts = {};
    bool Hit() {  // splitmix64, so that a seed gives the same run everywhere
        if (percent <= 0) return false;
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return (z ^ (z >> 31)) % 100 < static_cast<uint64_t>(percent);
    }
};

struct FakeState {
    FailRule rules[static_cast<int>(DsCall::Count)];
    RandomRule random;
    std::vector<DsCallRecord> calls;
    std::vector<FakeDevice*> devices;
    std::vector<FakeBuffer*> buffers;
    int lastDevice = 0;
    int lastBuffer = 0;
    DsPlayback playback = DsPlayback::Device;
    bool followInRender = false;  // Device playback: buffers are rendered too
    std::string openedFile;       // the last file the module opened with mmio
    std::map<int, std::string> bufferFiles;  // by buffer number: the file it was made for
    std::map<int, DWORD> bufferRates;        // by buffer number: its format's rate (Hz)
    bool keepRepeatedReads = true;
    std::map<std::pair<int, int>, std::pair<int64_t, HRESULT>> lastReads;  // by object and call: what it gave
};

// [SECTION] fake_dsound.cpp ---------------------------------------------------------

FakeState& Fake();
// True when this call is to fail; `code` is then its result.
bool Fails(DsCall call, HRESULT* code);
HRESULT Record(DsCall call, int object, int device, int64_t argument, HRESULT result);
// The read just recorded (its value in its argument) is dropped again when
// repeated reads are not kept and it gave what the same read of the same
// object gave last.
void ForgetRepeatedRead();

// A call made to fail returns its code at once; a success code chosen for
// it (such as DS_NO_VIRTUALIZATION) still lets the real call run.
template <typename F>
HRESULT Outcome(DsCall call, int object, int device, int64_t argument, F real) {
    HRESULT code = 0;
    bool forced = Fails(call, &code);
    if (forced && FAILED(code)) return Record(call, object, device, argument, code);
    HRESULT result = real();
    return Record(call, object, device, argument, forced ? code : result);
}

template <typename T>
void Forget(std::vector<T*>& list, T* item) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != item) continue;
        list.erase(list.begin() + static_cast<long>(i));
        return;
    }
}

// [SECTION] What the objects share ---------------------------------------------------

// IUnknown's identifier: every object answers to it beside its own interface's.
inline constexpr GUID IidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A host object standing for a DirectSound interface, over the real object
// when there is one: its references, its QueryInterface (Self::Iid, its own
// interface's identifier, and IUnknown's) and its last Release, which has it
// let go of the host's records (Self::LetGo), then of the real object, and
// deletes it.
template <class Interface, class Self>
class HostObject : public Interface {
public:
    HRESULT WINAPI QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (!IsEqualGUID(riid, IidUnknown) && !IsEqualGUID(riid, Self::Iid)) return E_NOINTERFACE;
        AddRef();
        *out = this;
        return S_OK;
    }
    ULONG WINAPI AddRef() override { return ++references_; }
    ULONG WINAPI Release() override {
        ULONG left = --references_;
        if (left > 0) return left;
        Self* self = static_cast<Self*>(this);
        self->LetGo();
        if (real_) real_->Release();
        delete self;
        return 0;
    }

protected:
    explicit HostObject(Interface* real) : real_(real) {}
    ~HostObject() = default;

    Interface* real_;

private:
    ULONG references_ = 1;
};

// [SECTION] fake_device.cpp ---------------------------------------------------------

// A device object: over `real`, or rendered when `real` is null.
IDirectSound* NewFakeDevice(IDirectSound* real, int number);
int FakeDeviceNumberOf(IDirectSound* device);  // 0 for any other object

// [SECTION] fake_buffer.cpp ---------------------------------------------------------

// A buffer object over `real` (null: rendered). With a layout (a secondary
// buffer that is rendered or followed, its description judged acceptable)
// it gets a voice in the render; null when there is no memory for that.
IDirectSoundBuffer* NewFakeBuffer(IDirectSoundBuffer* real, int number, int device, bool primary,
                                  const DSBUFFERDESC* description, const SampleLayout* layout);
FakeBuffer* FindFakeBuffer(IDirectSoundBuffer* buffer);
int FakeBufferNumberOf(const FakeBuffer* buffer);
IDirectSoundBuffer* FakeBufferInterface(FakeBuffer* buffer);
void MarkFakeBufferLost(FakeBuffer* buffer);

}  // namespace panelhost
