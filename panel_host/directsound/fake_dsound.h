// The host's own DirectSound: it takes the place of a module's
// DirectSoundCreate (an import patch) and records every device and buffer
// call, and can make any of them fail with a chosen code, mark a buffer lost,
// or never restore it. It plays in one of two ways: over the real DirectSound
// (the device plays; its answers are the module's view), or rendered (no
// device at all: render/sound_render.h mixes every buffer on the run's
// clock, and the module's view of its buffers follows that clock).
#pragma once

#include <windows.h>
#include <dsound.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace panelhost {

enum class DsCall {
    Create,                 // DirectSoundCreate
    SetCooperativeLevel,
    CreatePrimaryBuffer,    // CreateSoundBuffer with DSBCAPS_PRIMARYBUFFER
    CreateSecondaryBuffer,  // any other CreateSoundBuffer
    GetCaps,                // the device's
    SetFormat,
    GetStatus,
    Play,
    Stop,
    SetCurrentPosition,
    Lock,
    Unlock,
    Restore,
    SetVolume,
    GetVolume,
    SetPan,
    GetPan,
    SetFrequency,
    GetFrequency,
    Count
};

struct DsCallRecord {
    DsCall call;
    int object;        // device or buffer number in order of creation (from 1); 0 for Create
    int device;        // the device the object belongs to (its own number for a device call)
    int64_t argument;  // the value passed: level, flags, volume, pan, rate, bytes; for a
                       // successful GetStatus, GetVolume, GetPan or GetFrequency the value
                       // it gave; else 0
    GUID guid;         // Create: the device asked for (all zero for null)
    HWND window;       // SetCooperativeLevel: the window given
    HRESULT result;
    double seconds;    // where the render's timeline stood when the call was made
};

enum class DsPlayback {
    Device,  // over the real DirectSound
    Render,  // without it: every buffer rendered, the module's view on the render's clock
};

// Puts the host's DirectSound in place of the module's import of
// dsound.dll!DirectSoundCreate; false when the module does not import it.
// Devices and buffers made from then on play as `playback` says.
bool UseFakeDirectSound(HMODULE module, DsPlayback playback = DsPlayback::Device);
// Over the real DirectSound, also follow every secondary buffer in the
// render (what was written, played, stopped, set), so that a real recording
// can be compared with the render of the same calls. Off by default: it
// keeps a copy of every buffer's samples.
void FollowInRender(bool follow);
// The host's DirectSoundCreate itself, for the host's own code and tests:
// devices made with it play as the last UseFakeDirectSound (or SetDsPlayback) said.
HRESULT CreateHostDirectSound(LPCGUID guid, LPDIRECTSOUND* device);
void SetDsPlayback(DsPlayback playback);
// Gives the module the real DirectSoundCreate back.
void UseRealDirectSound(HMODULE module);

// The file a secondary buffer was made for: the one the module opened last
// (mmioOpenW, which UseFakeDirectSound follows) before it made the buffer;
// empty when not known. Kept until ResetFakeDirectSound; in UTF-8.
std::string DsBufferFile(int number);
// The rate of the format a secondary buffer was made with, which it plays
// at until SetFrequency changes it (0: not known).
DWORD DsBufferRateHz(int number);
// The files of every secondary buffer made since ResetFakeDirectSound, in order.
std::vector<std::string> DsBufferFiles();

// Forgets the failure rules and the call records (objects stay alive).
void ResetFakeDirectSound();
// Calls of one kind: the first `skip` pass through to the real DirectSound,
// the `count` after them fail with `code` (count -1: every later one).
void FailDsCall(DsCall call, HRESULT code, int count = -1, int skip = 0);

// Random failures, for runs under load: from now on every call (any kind but
// Unlock) fails with probability `percent` in 100 with one of a few
// DirectSound codes, and a buffer call first marks its buffer lost with the
// same probability; a seeded generator makes a run repeatable. percent 0
// ends them. The call records of a long run can be dropped (keepRecords).
void FailDsCallsAtRandom(uint32_t seed, int percent, bool keepRecords = true);
struct RandomFailureCounts {
    uint64_t failed[static_cast<int>(DsCall::Count)];  // by kind of call
    uint64_t lost;                                      // buffers marked lost
};
const RandomFailureCounts& RandomFailures();  // since the last FailDsCallsAtRandom

// A long run keeps what the module's calls changed, not every read of it: with
// false, a GetStatus, GetVolume, GetPan or GetFrequency that gives what the
// same read of the same object gave last is not recorded (until the next
// ResetFakeDirectSound, which keeps them all again).
void KeepRepeatedDsReads(bool keep);

const std::vector<DsCallRecord>& DsCalls();
std::vector<DsCallRecord> DsCallsOf(DsCall call);
size_t CountDsCalls(DsCall call);

// Marks one of the host's buffers lost: it stops, its samples are scrambled
// (a rendered buffer's fall silent until refilled), Play and Lock answer
// DSERR_BUFFERLOST and its status shows DSBSTATUS_BUFFERLOST until Restore
// succeeds. False for any other object.
bool MarkBufferLost(IDirectSoundBuffer* buffer);
bool IsFakeBuffer(IDirectSoundBuffer* buffer);
int FakeBufferNumber(IDirectSoundBuffer* buffer);  // 0 for any other object
IDirectSoundBuffer* FakeBufferByNumber(int number);  // a live buffer of the host's, or null
int FakeDeviceNumber(IDirectSound* device);        // 0 for any other object
int LiveFakeDevices();
int LiveFakeBuffers();
const char* DsCallName(DsCall call);

}  // namespace panelhost
