// The host's own DirectSound: device and buffer objects that wrap the real
// ones, record every call and fail, lose or refuse to restore on request.
// State: the failure rules, the call records and the live fake objects.
#include "fake_dsound.h"

#include <string.h>  // memset

#include "../gauge_host/host_internal.h"

namespace panelhost {

typedef HRESULT(WINAPI* CreateFunction)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);

static const GUID IidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID IidDirectSound = {0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
static const GUID IidDirectSoundBuffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

enum { LOST_PATTERN = 0x5A };  // what a lost buffer's samples turn into

struct FailRule {
    bool active = false;
    HRESULT code = 0;
    int skip = 0;
    int count = 0;  // -1: for ever
};

class FakeDevice;
class FakeBuffer;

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
};

static FakeState& Fake() {
    static FakeState state;
    return state;
}

static CreateFunction RealCreate() {
    static CreateFunction create =
        reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("dsound.dll"), "DirectSoundCreate")));
    return create;
}

// What a random failure answers, by kind of call.
static HRESULT RandomCode(DsCall call) {
    switch (call) {
        case DsCall::Create: return DSERR_NODRIVER;
        case DsCall::SetCooperativeLevel: return DSERR_PRIOLEVELNEEDED;
        case DsCall::CreatePrimaryBuffer:
        case DsCall::CreateSecondaryBuffer: return DSERR_OUTOFMEMORY;
        case DsCall::Play:
        case DsCall::Lock:
        case DsCall::Restore: return DSERR_BUFFERLOST;
        default: return DSERR_GENERIC;
    }
}

static bool FailsAtRandom(DsCall call, HRESULT* code) {
    RandomRule& random = Fake().random;
    if (call == DsCall::Unlock || !random.Hit()) return false;
    ++random.counts.failed[static_cast<int>(call)];
    *code = RandomCode(call);
    return true;
}

// True when this call is to fail; `code` is then its result.
static bool Fails(DsCall call, HRESULT* code) {
    FailRule& rule = Fake().rules[static_cast<int>(call)];
    if (!rule.active) return FailsAtRandom(call, code);
    if (rule.skip > 0) {
        --rule.skip;
        return false;
    }
    if (rule.count == 0) return false;
    if (rule.count > 0) --rule.count;
    *code = rule.code;
    return true;
}

static HRESULT Record(DsCall call, int object, int device, int64_t argument, HRESULT result) {
    if (!Fake().random.keepRecords && !Fake().calls.empty()) Fake().calls.clear();
    Fake().calls.push_back({call, object, device, argument, GUID(), nullptr, result});
    return result;
}

// A call made to fail returns its code at once; a success code chosen for
// it (such as DS_NO_VIRTUALIZATION) still lets the real call run.
template <typename F>
static HRESULT Outcome(DsCall call, int object, int device, int64_t argument, F real) {
    HRESULT code = 0;
    bool forced = Fails(call, &code);
    if (forced && FAILED(code)) return Record(call, object, device, argument, code);
    HRESULT result = real();
    return Record(call, object, device, argument, forced ? code : result);
}

template <typename T>
static void Forget(std::vector<T*>& list, T* item) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != item) continue;
        list.erase(list.begin() + static_cast<long>(i));
        return;
    }
}

// [SECTION] Buffers ---------------------------------------------------------------

class FakeBuffer final : public IDirectSoundBuffer {
public:
    FakeBuffer(IDirectSoundBuffer* real, int number, int device, bool primary)
        : real_(real), number_(number), device_(device), primary_(primary) {
        Fake().buffers.push_back(this);
    }
    int Number() const { return number_; }

    void MarkLost() {
        real_->Stop();
        lost_ = true;
        if (primary_) return;
        void* first = nullptr;
        void* second = nullptr;
        DWORD firstBytes = 0;
        DWORD secondBytes = 0;
        if (FAILED(real_->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER))) return;
        if (first) memset(first, LOST_PATTERN, firstBytes);
        if (second) memset(second, LOST_PATTERN, secondBytes);
        real_->Unlock(first, firstBytes, second, secondBytes);
    }

    HRESULT WINAPI QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (!IsEqualGUID(riid, IidUnknown) && !IsEqualGUID(riid, IidDirectSoundBuffer)) return E_NOINTERFACE;
        AddRef();
        *out = this;
        return S_OK;
    }
    ULONG WINAPI AddRef() override { return ++references_; }
    ULONG WINAPI Release() override {
        ULONG left = --references_;
        if (left == 0) {
            Forget(Fake().buffers, this);
            real_->Release();
            delete this;
        }
        return left;
    }

    HRESULT WINAPI GetCaps(LPDSBCAPS caps) override { return real_->GetCaps(caps); }
    HRESULT WINAPI GetCurrentPosition(LPDWORD play, LPDWORD write) override {
        return real_->GetCurrentPosition(play, write);
    }
    HRESULT WINAPI GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override {
        return real_->GetFormat(format, size, written);
    }
    HRESULT WINAPI GetVolume(LPLONG volume) override {
        return Answered(Run(DsCall::GetVolume, 0, [&] { return real_->GetVolume(volume); }), volume);
    }
    HRESULT WINAPI GetPan(LPLONG pan) override {
        return Answered(Run(DsCall::GetPan, 0, [&] { return real_->GetPan(pan); }), pan);
    }
    HRESULT WINAPI GetFrequency(LPDWORD rate) override {
        return Answered(Run(DsCall::GetFrequency, 0, [&] { return real_->GetFrequency(rate); }), rate);
    }
    HRESULT WINAPI GetStatus(LPDWORD status) override {
        return Answered(Run(DsCall::GetStatus, 0, [&] {
                            HRESULT result = real_->GetStatus(status);
                            if (SUCCEEDED(result) && status != nullptr && lost_) *status = DSBSTATUS_BUFFERLOST;
                            return result;
                        }),
                        status);
    }
    HRESULT WINAPI Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
    HRESULT WINAPI Lock(DWORD offset, DWORD bytes, LPVOID* first, LPDWORD firstBytes, LPVOID* second,
                        LPDWORD secondBytes, DWORD flags) override {
        return Run(DsCall::Lock, bytes, [&] {
            return lost_ ? DSERR_BUFFERLOST : real_->Lock(offset, bytes, first, firstBytes, second, secondBytes, flags);
        });
    }
    HRESULT WINAPI Play(DWORD reserved, DWORD priority, DWORD flags) override {
        return Run(DsCall::Play, flags, [&] { return lost_ ? DSERR_BUFFERLOST : real_->Play(reserved, priority, flags); });
    }
    HRESULT WINAPI SetCurrentPosition(DWORD position) override {
        return Run(DsCall::SetCurrentPosition, position, [&] { return real_->SetCurrentPosition(position); });
    }
    HRESULT WINAPI SetFormat(LPCWAVEFORMATEX format) override {
        return Run(DsCall::SetFormat, format ? format->nSamplesPerSec : 0, [&] { return real_->SetFormat(format); });
    }
    HRESULT WINAPI SetVolume(LONG volume) override {
        return Run(DsCall::SetVolume, volume, [&] { return real_->SetVolume(volume); });
    }
    HRESULT WINAPI SetPan(LONG pan) override {
        return Run(DsCall::SetPan, pan, [&] { return real_->SetPan(pan); });
    }
    HRESULT WINAPI SetFrequency(DWORD rate) override {
        return Run(DsCall::SetFrequency, rate, [&] { return real_->SetFrequency(rate); });
    }
    HRESULT WINAPI Stop() override {
        return Run(DsCall::Stop, 0, [&] { return real_->Stop(); });
    }
    HRESULT WINAPI Unlock(LPVOID first, DWORD firstBytes, LPVOID second, DWORD secondBytes) override {
        return Run(DsCall::Unlock, firstBytes, [&] { return real_->Unlock(first, firstBytes, second, secondBytes); });
    }
    HRESULT WINAPI Restore() override {
        return Run(DsCall::Restore, 0, [&] {
            lost_ = false;
            return real_->Restore();
        });
    }

private:
    template <typename F>
    HRESULT Run(DsCall call, int64_t argument, F real) {
        if (!primary_ && !lost_ && call != DsCall::Unlock && Fake().random.Hit()) {
            MarkLost();
            ++Fake().random.counts.lost;
        }
        return Outcome(call, number_, device_, argument, real);
    }
    // A read that succeeded records the value it gave in its record's argument.
    template <typename T>
    static HRESULT Answered(HRESULT result, const T* value) {
        if (SUCCEEDED(result) && value != nullptr) Fake().calls.back().argument = static_cast<int64_t>(*value);
        return result;
    }

    IDirectSoundBuffer* real_;
    int number_;
    int device_;
    bool primary_;
    bool lost_ = false;
    ULONG references_ = 1;
};

// [SECTION] Devices ------------------------------------------------------------------

class FakeDevice final : public IDirectSound {
public:
    FakeDevice(IDirectSound* real, int number) : real_(real), number_(number) { Fake().devices.push_back(this); }
    int Number() const { return number_; }

    HRESULT WINAPI QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (!IsEqualGUID(riid, IidUnknown) && !IsEqualGUID(riid, IidDirectSound)) return E_NOINTERFACE;
        AddRef();
        *out = this;
        return S_OK;
    }
    ULONG WINAPI AddRef() override { return ++references_; }
    ULONG WINAPI Release() override {
        ULONG left = --references_;
        if (left == 0) {
            Forget(Fake().devices, this);
            real_->Release();
            delete this;
        }
        return left;
    }

    HRESULT WINAPI CreateSoundBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER out,
                                     IUnknown* outer) override {
        bool primary = description != nullptr && (description->dwFlags & DSBCAPS_PRIMARYBUFFER);
        DsCall call = primary ? DsCall::CreatePrimaryBuffer : DsCall::CreateSecondaryBuffer;
        int64_t bytes = description ? description->dwBufferBytes : 0;
        if (out) *out = nullptr;
        return Outcome(call, number_, number_, bytes, [&] {
            IDirectSoundBuffer* real = nullptr;
            HRESULT result = real_->CreateSoundBuffer(description, &real, outer);
            if (FAILED(result) || real == nullptr || out == nullptr) {
                if (real != nullptr) real->Release();
                return FAILED(result) ? result : E_POINTER;
            }
            *out = new FakeBuffer(real, ++Fake().lastBuffer, number_, primary);
            return result;
        });
    }
    HRESULT WINAPI GetCaps(LPDSCAPS caps) override {
        return Outcome(DsCall::GetCaps, number_, number_, 0, [&] { return real_->GetCaps(caps); });
    }
    HRESULT WINAPI DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPLPDIRECTSOUNDBUFFER out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT WINAPI SetCooperativeLevel(HWND window, DWORD level) override {
        HRESULT result = Outcome(DsCall::SetCooperativeLevel, number_, number_, level,
                                 [&] { return real_->SetCooperativeLevel(window, level); });
        Fake().calls.back().window = window;
        return result;
    }
    HRESULT WINAPI Compact() override { return real_->Compact(); }
    HRESULT WINAPI GetSpeakerConfig(LPDWORD config) override { return real_->GetSpeakerConfig(config); }
    HRESULT WINAPI SetSpeakerConfig(DWORD config) override { return real_->SetSpeakerConfig(config); }
    HRESULT WINAPI Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }

private:
    IDirectSound* real_;
    int number_;
    ULONG references_ = 1;
};

static HRESULT WINAPI FakeDirectSoundCreate(LPCGUID guid, LPDIRECTSOUND* out, LPUNKNOWN outer) {
    int number = 0;
    if (out != nullptr) *out = nullptr;
    HRESULT result = Outcome(DsCall::Create, 0, 0, 0, [&] {
        IDirectSound* real = nullptr;
        HRESULT created = RealCreate() ? RealCreate()(guid, &real, outer) : DSERR_NODRIVER;
        if (FAILED(created) || real == nullptr || out == nullptr) {
            if (real != nullptr) real->Release();
            return FAILED(created) ? created : E_POINTER;
        }
        number = ++Fake().lastDevice;
        *out = new FakeDevice(real, number);
        return created;
    });
    Fake().calls.back().device = number;
    Fake().calls.back().guid = guid ? *guid : GUID();
    return result;
}

// [SECTION] Control --------------------------------------------------------------------

bool UseFakeDirectSound(HMODULE module) {
    return PatchImport(module, "dsound.dll", "DirectSoundCreate", reinterpret_cast<void*>(FakeDirectSoundCreate)) !=
           nullptr;
}

void UseRealDirectSound(HMODULE module) {
    if (RealCreate()) PatchImport(module, "dsound.dll", "DirectSoundCreate", reinterpret_cast<void*>(RealCreate()));
}

void ResetFakeDirectSound() {
    for (FailRule& rule : Fake().rules) rule = FailRule();
    Fake().random = RandomRule();
    Fake().calls.clear();
}

void FailDsCall(DsCall call, HRESULT code, int count, int skip) {
    FailRule& rule = Fake().rules[static_cast<int>(call)];
    rule.active = true;
    rule.code = code;
    rule.count = count;
    rule.skip = skip;
}

void FailDsCallsAtRandom(uint32_t seed, int percent, bool keepRecords) {
    RandomRule& random = Fake().random;
    random.percent = percent;
    random.state = seed;
    random.keepRecords = keepRecords;
    random.counts = RandomFailureCounts();
}

const RandomFailureCounts& RandomFailures() { return Fake().random.counts; }

const char* DsCallName(DsCall call) {
    static const char* names[] = {"Create", "SetCooperativeLevel", "CreatePrimaryBuffer", "CreateSecondaryBuffer",
                                  "GetCaps", "SetFormat", "GetStatus", "Play", "Stop", "SetCurrentPosition",
                                  "Lock", "Unlock", "Restore", "SetVolume", "GetVolume", "SetPan", "GetPan",
                                  "SetFrequency", "GetFrequency"};
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(DsCall::Count), "a name for every call");
    int index = static_cast<int>(call);
    return index >= 0 && index < static_cast<int>(DsCall::Count) ? names[index] : "?";
}

const std::vector<DsCallRecord>& DsCalls() { return Fake().calls; }

std::vector<DsCallRecord> DsCallsOf(DsCall call) {
    std::vector<DsCallRecord> found;
    for (const DsCallRecord& record : Fake().calls) {
        if (record.call == call) found.push_back(record);
    }
    return found;
}

size_t CountDsCalls(DsCall call) { return DsCallsOf(call).size(); }

static FakeBuffer* FindBuffer(IDirectSoundBuffer* buffer) {
    for (FakeBuffer* fake : Fake().buffers) {
        if (static_cast<IDirectSoundBuffer*>(fake) == buffer) return fake;
    }
    return nullptr;
}

bool MarkBufferLost(IDirectSoundBuffer* buffer) {
    FakeBuffer* fake = FindBuffer(buffer);
    if (fake == nullptr) return false;
    fake->MarkLost();
    return true;
}

bool IsFakeBuffer(IDirectSoundBuffer* buffer) { return FindBuffer(buffer) != nullptr; }

int FakeBufferNumber(IDirectSoundBuffer* buffer) {
    FakeBuffer* fake = FindBuffer(buffer);
    return fake ? fake->Number() : 0;
}

IDirectSoundBuffer* FakeBufferByNumber(int number) {
    for (FakeBuffer* fake : Fake().buffers) {
        if (fake->Number() == number) return fake;
    }
    return nullptr;
}

int FakeDeviceNumber(IDirectSound* device) {
    for (FakeDevice* fake : Fake().devices) {
        if (static_cast<IDirectSound*>(fake) == device) return fake->Number();
    }
    return 0;
}

int LiveFakeDevices() { return static_cast<int>(Fake().devices.size()); }
int LiveFakeBuffers() { return static_cast<int>(Fake().buffers.size()); }

}  // namespace panelhost
