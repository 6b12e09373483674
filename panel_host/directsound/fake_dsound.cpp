// The host's own DirectSound: its DirectSoundCreate, the failure rules and
// the call records. State: the rules, the records, the live fake objects and
// how new ones play. The objects themselves are fake_device.cpp and fake_buffer.cpp.
#include "fake_dsound_internal.h"

#include <mmsystem.h>  // mmioOpenW, whose file names the next buffer

#include "../gauge_host/panel_host.h"  // PatchImport
#include "../render/real_directsound.h"
#include "../render/sound_render.h"

namespace panelhost {

// The devices a rendered DirectSound has: the system's default ones.
static const GUID DefaultPlayback = {0xDEF00000, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};
static const GUID DefaultVoicePlayback = {0xDEF00002, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};

// Built on first use, so it is ready whichever source file asks first.
FakeState& Fake() {
    static FakeState state;
    return state;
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
    // Unlock is tested before Hit(), so an Unlock takes no draw from the random rule.
    if (call == DsCall::Unlock || !random.Hit()) return false;
    ++random.counts.failed[static_cast<int>(call)];
    *code = RandomCode(call);
    return true;
}

// Decides whether this call fails, and uses up the rule as it does. With skip 2 and count 1, the
// first two calls pass, the third fails and the later ones pass. An active rule also shuts out
// random failures for its kind, even for the calls it lets through.
bool Fails(DsCall call, HRESULT* code) {
    FailRule& rule = Fake().rules[static_cast<int>(call)];
    if (!rule.active) return FailsAtRandom(call, code);
    if (rule.skip > 0) {
        --rule.skip;
        return false;
    }
    if (rule.count == 0) return false;
    // A count of -1 is not lowered, so it never reaches 0 and the rule goes on failing calls.
    if (rule.count > 0) --rule.count;
    *code = rule.code;
    return true;
}

HRESULT Record(DsCall call, int object, int device, int64_t argument, HRESULT result) {
    // When records are not kept, the old ones go before the new one is added, not after. The
    // newest record thus stays in place for SetCooperativeLevel, FakeDirectSoundCreate and
    // ForgetRepeatedRead, which reach for calls.back().
    if (!Fake().random.keepRecords && !Fake().calls.empty()) Fake().calls.clear();
    Fake().calls.push_back({call, object, device, argument, GUID(), nullptr, result, RenderedSeconds()});
    return result;
}

static bool RenderedDevice(const GUID* guid) {
    return guid == nullptr || IsEqualGUID(*guid, GUID()) || IsEqualGUID(*guid, DefaultPlayback) ||
           IsEqualGUID(*guid, DefaultVoicePlayback);
}

// A number is taken only once creation has succeeded, so a failed one leaves *number at the
// caller's 0 and no gap in the numbering.
static HRESULT CreateDevice(LPCGUID guid, LPDIRECTSOUND* out, LPUNKNOWN outer, int* number) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    IDirectSound* real = nullptr;
    // The playback mode is read here, once per device. Rendered, real stays null, which is what
    // makes FakeDevice answer by itself; a later SetDsPlayback does not change devices already
    // made.
    if (Fake().playback == DsPlayback::Render) {
        // A device this machine might name in sound.cfg is not there to render.
        if (!RenderedDevice(guid)) return DSERR_NODRIVER;
    } else {
        HRESULT created = RealCreate() ? RealCreate()(guid, &real, outer) : DSERR_NODRIVER;
        if (FAILED(created) || real == nullptr) {
            if (real != nullptr) real->Release();
            return FAILED(created) ? created : E_POINTER;
        }
    }
    *number = ++Fake().lastDevice;
    *out = NewFakeDevice(real, *number);
    return DS_OK;
}

static HRESULT WINAPI FakeDirectSoundCreate(LPCGUID guid, LPDIRECTSOUND* out, LPUNKNOWN outer) {
    int number = 0;
    if (out != nullptr) *out = nullptr;
    // The record is made with device 0, as the number is not known until CreateDevice has run. The
    // lines below complete it, and a failed call keeps 0.
    HRESULT result = Outcome(DsCall::Create, 0, 0, 0, [&]() -> HRESULT { return CreateDevice(guid, out, outer, &number); });
    Fake().calls.back().device = number;
    Fake().calls.back().guid = guid ? *guid : GUID();
    return result;
}

// The module opens a sound's file just before it makes its buffer: the name
// it opened last is the file of the next buffer.
typedef HMMIO(WINAPI* MmioOpenFunction)(LPWSTR, LPMMIOINFO, DWORD);

// Looked up with GetProcAddress and not through the module's import, which is patched to
// FollowedMmioOpen. The library is not freed, so the kept pointer stays valid.
static MmioOpenFunction& RealMmioOpen() {
    static MmioOpenFunction open =
        reinterpret_cast<MmioOpenFunction>(reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("winmm.dll"), "mmioOpenW")));
    return open;
}

static HMMIO WINAPI FollowedMmioOpen(LPWSTR name, LPMMIOINFO info, DWORD flags) {
    if (name != nullptr) {
        // In UTF-8, as the command line keeps every path (a name in any script, whole).
        char narrow[4 * MAX_PATH] = "";
        WideCharToMultiByte(CP_UTF8, 0, name, -1, narrow, sizeof(narrow), nullptr, nullptr);
        narrow[sizeof(narrow) - 1] = 0;
        Fake().openedFile = narrow;
    }
    return RealMmioOpen() ? RealMmioOpen()(name, info, flags) : nullptr;
}

// [SECTION] Control --------------------------------------------------------------------

bool UseFakeDirectSound(HMODULE module, DsPlayback playback) {
    // Set before the import is patched, so the module's first creation already finds the right
    // mode. The result of the mmioOpenW patch is not used: a module without that import still
    // works, but its opens name no files.
    SetDsPlayback(playback);
    PatchImport(module, "winmm.dll", "mmioOpenW", reinterpret_cast<void*>(FollowedMmioOpen));
    return PatchImport(module, "dsound.dll", "DirectSoundCreate", reinterpret_cast<void*>(FakeDirectSoundCreate)) !=
           nullptr;
}

HRESULT CreateHostDirectSound(LPCGUID guid, LPDIRECTSOUND* device) { return FakeDirectSoundCreate(guid, device, nullptr); }

void SetDsPlayback(DsPlayback playback) { Fake().playback = playback; }

// Does nothing when there is no real function to give back. Only DirectSoundCreate is restored:
// mmioOpenW stays followed, and devices already made stay the host's.
void UseRealDirectSound(HMODULE module) {
    if (RealCreate()) PatchImport(module, "dsound.dll", "DirectSoundCreate", reinterpret_cast<void*>(RealCreate()));
}

void FollowInRender(bool follow) { Fake().followInRender = follow; }

// The playback mode, followInRender, openedFile and the numbering are left as they are. Since
// numbers go on rising, a new buffer cannot take the number of one still alive.
void ResetFakeDirectSound() {
    for (FailRule& rule : Fake().rules) rule = FailRule();
    Fake().random = RandomRule();
    Fake().calls.clear();
    Fake().bufferFiles.clear();
    Fake().bufferRates.clear();
    Fake().keepRepeatedReads = true;
    Fake().lastReads.clear();
}

void KeepRepeatedDsReads(bool keep) { Fake().keepRepeatedReads = keep; }

// To be called right after a read is recorded, since it judges the newest record without checking
// its kind. If buffer 3 answers GetVolume with -600 twice, the second record is removed; a
// following -800 is kept and becomes the value to compare with.
void ForgetRepeatedRead() {
    FakeState& fake = Fake();
    if (fake.keepRepeatedReads || fake.calls.empty()) return;
    const DsCallRecord& read = fake.calls.back();
    // Copied out of the record, because pop_back below ends the life of what read refers to.
    std::pair<int64_t, HRESULT> gave(read.argument, read.result);
    auto key = std::make_pair(read.object, static_cast<int>(read.call));
    auto last = fake.lastReads.find(key);
    if (last != fake.lastReads.end() && last->second == gave) {
        fake.calls.pop_back();
        return;
    }
    fake.lastReads[key] = gave;
}

std::string DsBufferFile(int number) {
    // Uses find and not the index operator, which would add an empty entry for an unknown number
    // and make DsBufferFiles list it.
    auto found = Fake().bufferFiles.find(number);
    return found == Fake().bufferFiles.end() ? "" : found->second;
}

DWORD DsBufferRateHz(int number) {
    auto found = Fake().bufferRates.find(number);
    return found == Fake().bufferRates.end() ? 0 : found->second;
}

// One entry per buffer, not per file: a file that two buffers were made for appears twice.
std::vector<std::string> DsBufferFiles() {
    std::vector<std::string> files;
    for (const auto& buffer : Fake().bufferFiles) files.push_back(buffer.second);
    return files;
}

// Replaces the kind's earlier rule whole, including what was left of its counters. A rule whose
// count has run out stays active, and so keeps random failures off that kind until
// ResetFakeDirectSound.
void FailDsCall(DsCall call, HRESULT code, int count, int skip) {
    FailRule& rule = Fake().rules[static_cast<int>(call)];
    rule.active = true;
    rule.code = code;
    rule.count = count;
    rule.skip = skip;
}

// The counts restart with each call, also one with percent 0 that ends the failures, so read
// RandomFailures before that.
void FailDsCallsAtRandom(uint32_t seed, int percent, bool keepRecords) {
    RandomRule& random = Fake().random;
    random.percent = percent;
    random.state = seed;
    random.keepRecords = keepRecords;
    random.counts = RandomFailureCounts();
}

const RandomFailureCounts& RandomFailures() { return Fake().random.counts; }

const char* DsCallName(DsCall call) {
    // In the order of DsCall, whose value is the index. The assertion compares only the number of
    // names, so a new call needs its name at the same position.
    static const char* names[] = {"Create", "SetCooperativeLevel", "CreatePrimaryBuffer", "CreateSecondaryBuffer",
                                  "GetCaps", "SetFormat", "GetStatus", "Play", "Stop", "SetCurrentPosition",
                                  "Lock", "Unlock", "Restore", "SetVolume", "GetVolume", "SetPan", "GetPan",
                                  "SetFrequency", "GetFrequency"};
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(DsCall::Count), "a name for every call");
    int index = static_cast<int>(call);
    return index >= 0 && index < static_cast<int>(DsCall::Count) ? names[index] : "?";
}

// A reference to the live list, which later calls lengthen or clear; DsCallsOf gives a copy that
// stays as it was.
const std::vector<DsCallRecord>& DsCalls() { return Fake().calls; }

std::vector<DsCallRecord> DsCallsOf(DsCall call) {
    std::vector<DsCallRecord> found;
    for (const DsCallRecord& record : Fake().calls) {
        if (record.call == call) found.push_back(record);
    }
    return found;
}

// Counts the records still held, so calls dropped by keepRecords or as repeated reads are not
// included.
size_t CountDsCalls(DsCall call) { return DsCallsOf(call).size(); }

bool MarkBufferLost(IDirectSoundBuffer* buffer) {
    FakeBuffer* fake = FindFakeBuffer(buffer);
    if (fake == nullptr) return false;
    MarkFakeBufferLost(fake);
    return true;
}

bool IsFakeBuffer(IDirectSoundBuffer* buffer) { return FindFakeBuffer(buffer) != nullptr; }

int FakeBufferNumber(IDirectSoundBuffer* buffer) {
    FakeBuffer* fake = FindFakeBuffer(buffer);
    return fake ? FakeBufferNumberOf(fake) : 0;
}

IDirectSoundBuffer* FakeBufferByNumber(int number) {
    for (FakeBuffer* fake : Fake().buffers) {
        if (FakeBufferNumberOf(fake) == number) return FakeBufferInterface(fake);
    }
    return nullptr;
}

int FakeDeviceNumber(IDirectSound* device) { return FakeDeviceNumberOf(device); }

// A device leaves this list at its last Release, so a number above 0 after a module has finished
// means it still holds a reference.
int LiveFakeDevices() { return static_cast<int>(Fake().devices.size()); }
int LiveFakeBuffers() { return static_cast<int>(Fake().buffers.size()); }

}  // namespace panelhost
