// panelhost's rendered DirectSound answers as Wine's real DirectSound does:
// the same calls made to a rendered device and to a real one, side by side,
// give the same codes and values (ranges, sizes, formats, locks, positions,
// play states), but where the simulator's DirectSound is stricter than
// Wine's, which the table says. The test program is the host itself.
#include <gtest/gtest.h>

#include <windows.h>
#include <dsound.h>
#include <mmreg.h>

#include <string>

#include "captured_sound.h"  // CapturePath: a real device exists under tools/wine_run.sh
#include "directsound/fake_dsound.h"
#include "render/sound_render.h"
#include "gauge_host/panel_host.h"

using namespace panelhost;

namespace {

// The two subtypes differ only in their first field, so an answer that tells them apart has to
// read the subtype and not just the extensible tag.
const GUID SubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID SubtypeOther = {0x00000002, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Filled by position in the tables below. Block dereferences the subtype only for
// WAVE_FORMAT_EXTENSIBLE, so the other formats leave it null, and an extensible one must point at
// a GUID.
struct Format {
    WORD tag, channels;
    DWORD rateHz;
    WORD bits;
    const GUID* subtype;  // an extensible format's
};

// Builds the extensible layout for plain formats too. It begins with a WAVEFORMATEX, so callers
// pass the address of its Format member for either kind and keep the returned copy alive through
// the creation call.
WAVEFORMATEXTENSIBLE Block(const Format& f) {
    WAVEFORMATEXTENSIBLE x = {};
    x.Format.wFormatTag = f.tag;
    x.Format.nChannels = f.channels;
    x.Format.nSamplesPerSec = f.rateHz;
    x.Format.wBitsPerSample = f.bits;
    // Whole bytes of one frame over all channels, multiplied before the division: 2 channels of 24
    // bits give 6. Odd formats are not rejected here: 12-bit mono gives 1, 4-bit mono or no
    // channels give 0, and the devices judge the result.
    x.Format.nBlockAlign = static_cast<WORD>(f.channels * f.bits / 8);
    x.Format.nAvgBytesPerSec = f.rateHz * x.Format.nBlockAlign;
    if (f.tag == WAVE_FORMAT_EXTENSIBLE) {
        // The bytes that follow the WAVEFORMATEX: 40 for the extensible layout less 18. Plain
        // formats keep the 0 of the initialiser.
        x.Format.cbSize = 22;
        x.Samples.wValidBitsPerSample = f.bits;
        x.SubFormat = *f.subtype;
    }
    return x;
}

// One device of each kind, made by the host's DirectSoundCreate.
class DirectSoundPair : public ::testing::Test {
protected:
    // The playback mode is process-wide and is set just before each creation, so index 0 is the
    // real device and index 1 the rendered one; the tests rely on that order. A skip or a failed
    // assertion here keeps the test body from running, but TearDown still runs.
    void SetUp() override {
        if (CapturePath().empty()) GTEST_SKIP() << "no real device: run under tools/wine_run.sh";
        ResetFakeDirectSound();
        ResetRender();
        SetDsPlayback(DsPlayback::Device);
        ASSERT_EQ(DS_OK, CreateHostDirectSound(nullptr, &devices[0]));
        SetDsPlayback(DsPlayback::Render);
        ASSERT_EQ(DS_OK, CreateHostDirectSound(nullptr, &devices[1]));
        SetDsPlayback(DsPlayback::Device);
        // DirectSound wants a cooperative level before a buffer may play, so both devices get the
        // same one here, ahead of any test.
        for (IDirectSound* device : devices) {
            ASSERT_EQ(DS_OK, device->SetCooperativeLevel(EnsureMainWindow(), DSSCL_PRIORITY));
        }
    }
    void TearDown() override {
        // Taken by reference so that the null lands in the array. An entry is still null when
        // SetUp skipped or stopped early.
        for (IDirectSound*& device : devices) {
            if (device) device->Release();
            device = nullptr;
        }
    }
    // The same secondary buffer on both devices; codes in `results`.
    void Create(const Format& f, DWORD bytes, HRESULT results[2], IDirectSoundBuffer* buffers[2]) {
        WAVEFORMATEXTENSIBLE block = Block(f);
        // 0xE8 asks for volume, pan and frequency control and for software mixing. Without the
        // three controls, the setters would be refused for want of a control before their ranges
        // could be compared.
        DSBUFFERDESC description = {sizeof(DSBUFFERDESC), 0xE8, bytes, 0, &block.Format, GUID()};
        for (int i = 0; i < 2; ++i) {
            // Nulled first, so that a refused creation leaves null, which Release and the callers'
            // checks depend on. A refusal is an answer to compare, so nothing is asserted here.
            buffers[i] = nullptr;
            results[i] = devices[i]->CreateSoundBuffer(&description, &buffers[i], nullptr);
        }
    }
    // Takes a pair of which one or both were refused, and nulls what it releases.
    static void Release(IDirectSoundBuffer* buffers[2]) {
        for (int i = 0; i < 2; ++i) {
            if (buffers[i]) buffers[i]->Release();
            buffers[i] = nullptr;
        }
    }

    IDirectSound* devices[2] = {nullptr, nullptr};  // real, rendered
};

// Its blocks are 2 bytes and a second is 44100 bytes, so the 4410-byte buffers below last 0.1 s.
const Format Mono16 = {WAVE_FORMAT_PCM, 1, 22050, 16, nullptr};

}  // namespace

// DirectSound reads dwSize to know the record it is given, so it is set before each query. Only
// the secondary rate range and the flags are compared; the remaining fields may differ between the
// devices.
TEST_F(DirectSoundPair, TheDevicesCapsAgree) {
    DSCAPS caps[2] = {};
    for (int i = 0; i < 2; ++i) {
        caps[i].dwSize = sizeof(DSCAPS);
        ASSERT_EQ(DS_OK, devices[i]->GetCaps(&caps[i]));
    }
    EXPECT_EQ(caps[0].dwMinSecondarySampleRate, caps[1].dwMinSecondarySampleRate);
    EXPECT_EQ(caps[0].dwMaxSecondarySampleRate, caps[1].dwMaxSecondarySampleRate);
    EXPECT_EQ(caps[0].dwFlags, caps[1].dwFlags);
    DSCAPS wrong = {};
    wrong.dwSize = 50;
    EXPECT_EQ(devices[0]->GetCaps(&wrong), devices[1]->GetCaps(&wrong)) << "a record of the wrong size";
}

TEST_F(DirectSoundPair, BuffersOfTheSameFormatsAndSizesAreMadeOrRefusedAlike) {
    const struct {
        const char* name;
        Format format;
        DWORD bytes;
        HRESULT rendered;  // S_FALSE: as Wine's; else what the simulator's DirectSound answers, Wine being lenient
    } cases[] = {
        {"8-bit mono", {WAVE_FORMAT_PCM, 1, 22050, 8, nullptr}, 4096, S_FALSE},
        {"16-bit stereo", {WAVE_FORMAT_PCM, 2, 44100, 16, nullptr}, 4096, S_FALSE},
        {"24-bit mono", {WAVE_FORMAT_PCM, 1, 22050, 24, nullptr}, 4096, S_FALSE},
        {"32-bit mono", {WAVE_FORMAT_PCM, 1, 22050, 32, nullptr}, 4096, S_FALSE},
        {"float", {WAVE_FORMAT_IEEE_FLOAT, 2, 22050, 32, nullptr}, 4096, S_FALSE},
        {"extensible PCM", {WAVE_FORMAT_EXTENSIBLE, 2, 22050, 24, &SubtypePcm}, 4096, S_FALSE},
        {"extensible, another subtype", {WAVE_FORMAT_EXTENSIBLE, 1, 22050, 16, &SubtypeOther}, 4096, S_FALSE},
        {"12-bit", {WAVE_FORMAT_PCM, 1, 22050, 12, nullptr}, 4096, S_FALSE},
        {"no channels", {WAVE_FORMAT_PCM, 0, 22050, 16, nullptr}, 4096, S_FALSE},
        {"nine channels", {WAVE_FORMAT_PCM, 9, 22050, 16, nullptr}, 4096 * 9, S_FALSE},
        {"0 bytes", Mono16, 0, S_FALSE},
        {"3 bytes", Mono16, 3, S_FALSE},
        {"4 bytes", Mono16, 4, S_FALSE},
        {"5 bytes, rounded up to whole blocks", Mono16, 5, S_FALSE},
        {"the largest", Mono16, DS_MAX_BUFFER_BYTES, S_FALSE},
        {"past the largest", Mono16, DS_MAX_BUFFER_BYTES + 1, S_FALSE},
        // Wine takes these; the simulator's DirectSound does not.
        {"rate 99", {WAVE_FORMAT_PCM, 1, 99, 16, nullptr}, 4096, DSERR_BADFORMAT},
        {"rate 200001", {WAVE_FORMAT_PCM, 1, 200001, 16, nullptr}, 4096, DSERR_BADFORMAT},
        {"40-bit", {WAVE_FORMAT_PCM, 1, 22050, 40, nullptr}, 4000, DSERR_BADFORMAT},
        {"64-bit float", {WAVE_FORMAT_IEEE_FLOAT, 1, 22050, 64, nullptr}, 4096, DSERR_BADFORMAT},
        {"ADPCM", {WAVE_FORMAT_ADPCM, 1, 22050, 4, nullptr}, 4096, DSERR_BADFORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HRESULT results[2];
        IDirectSoundBuffer* buffers[2];
        Create(c.format, c.bytes, results, buffers);
        // S_FALSE is a marker in the table, not an expected code. "12-bit" must give whatever the
        // real device gave, while "rate 99" must give DSERR_BADFORMAT although the real device may
        // have made the buffer.
        EXPECT_EQ(c.rendered == S_FALSE ? results[0] : c.rendered, results[1]) << std::hex << results[0];
        // Caps can be compared only where both devices made a buffer. They show the size really
        // given: with 2-byte blocks, 5 bytes asked for become 6.
        if (buffers[0] && buffers[1]) {
            DSBCAPS caps[2] = {};
            for (int i = 0; i < 2; ++i) {
                caps[i].dwSize = sizeof(DSBCAPS);
                buffers[i]->GetCaps(&caps[i]);
            }
            EXPECT_EQ(caps[0].dwBufferBytes, caps[1].dwBufferBytes);
            EXPECT_EQ(caps[0].dwFlags, caps[1].dwFlags);
        }
        // Outside the condition, because a format only one device accepts still leaves a buffer to
        // release.
        Release(buffers);
    }
}

TEST_F(DirectSoundPair, VolumePanRateLocksAndPositionsAnswerAlike) {
    HRESULT results[2];
    IDirectSoundBuffer* b[2];
    Create(Mono16, 4410, results, b);
    ASSERT_EQ(DS_OK, results[0]);
    ASSERT_EQ(DS_OK, results[1]);
    // The values straddle both ends of the range, 0 and -10000. Reading back after each call also
    // shows what a refused value leaves in force.
    for (LONG volume : {1L, 0L, -5000L, -10000L, -10001L, -12000L}) {
        EXPECT_EQ(b[0]->SetVolume(volume), b[1]->SetVolume(volume)) << "volume " << volume;
        LONG got[2] = {};
        for (int i = 0; i < 2; ++i) b[i]->GetVolume(&got[i]);
        EXPECT_EQ(got[0], got[1]) << "after volume " << volume;
    }
    for (LONG pan : {10001L, 10000L, 0L, -10000L, -10001L}) {
        EXPECT_EQ(b[0]->SetPan(pan), b[1]->SetPan(pan)) << "pan " << pan;
        LONG got[2] = {};
        for (int i = 0; i < 2; ++i) b[i]->GetPan(&got[i]);
        EXPECT_EQ(got[0], got[1]) << "after pan " << pan;
    }
    // Rate 0 means the format's own rate: first with nothing set, last after other rates, where it
    // has to bring 22050 back. 100 and 200000 are the limits, and 4000000000 would turn negative
    // if it were compared as a signed number.
    for (DWORD rate : {0ul, 1ul, 99ul, 100ul, 44100ul, 200000ul, 200001ul, 4000000000ul, 0ul}) {
        EXPECT_EQ(b[0]->SetFrequency(rate), b[1]->SetFrequency(rate)) << "rate " << rate;
        DWORD got[2] = {};
        for (int i = 0; i < 2; ++i) b[i]->GetFrequency(&got[i]);
        EXPECT_EQ(got[0], got[1]) << "after rate " << rate;
    }
    // Against 4410 bytes: 1000 from offset 4000 wraps into 410 at the end and 590 at the start;
    // offset 4410 lies just past the last byte; 4411 is one byte too many; the last asks for none.
    const struct {
        DWORD offset, bytes, flags;
    } locks[] = {{0, 0, DSBLOCK_ENTIREBUFFER}, {4000, 1000, 0}, {0, 4410, 0}, {4410, 10, 0}, {0, 4411, 0}, {10, 0, 0}};
    for (const auto& l : locks) {
        // Cleared for every lock, so that a refused one that writes nothing compares as null and 0
        // bytes.
        void* first[2] = {};
        void* second[2] = {};
        DWORD firstBytes[2] = {}, secondBytes[2] = {};
        HRESULT locked[2];
        for (int i = 0; i < 2; ++i) {
            locked[i] = b[i]->Lock(l.offset, l.bytes, &first[i], &firstBytes[i], &second[i], &secondBytes[i], l.flags);
        }
        SCOPED_TRACE("lock " + std::to_string(l.offset) + " " + std::to_string(l.bytes));
        EXPECT_EQ(locked[0], locked[1]);
        EXPECT_EQ(firstBytes[0], firstBytes[1]);
        EXPECT_EQ(secondBytes[0], secondBytes[1]);
        // The addresses belong to different buffers, so only whether there is a second part can be
        // compared.
        EXPECT_EQ(second[0] == nullptr, second[1] == nullptr);
        for (int i = 0; i < 2; ++i) {
            if (SUCCEEDED(locked[i])) b[i]->Unlock(first[i], firstBytes[i], second[i], secondBytes[i]);
        }
    }
    // 1001 falls inside a 2-byte block and 4408 is the last block's start. The buffers have not
    // been played, so the position read back is the one set, not one that has moved on.
    for (DWORD position : {1001ul, 0ul, 4408ul}) {
        EXPECT_EQ(b[0]->SetCurrentPosition(position), b[1]->SetCurrentPosition(position));
        DWORD play[2] = {};
        for (int i = 0; i < 2; ++i) b[i]->GetCurrentPosition(&play[i], nullptr);
        EXPECT_EQ(play[0], play[1]) << "after position " << position;
    }
    Release(b);
}

// Play states as GetStatus gives them, and where a one-shot stands once it
// has played to its end: stopped, back at its start.
TEST_F(DirectSoundPair, PlayStatesAndTheEndOfAOneShotAgree) {
    HRESULT results[2];
    IDirectSoundBuffer* b[2];
    Create(Mono16, 2205 * 2, results, b);  // 0.1 s
    ASSERT_EQ(DS_OK, results[0]);
    ASSERT_EQ(DS_OK, results[1]);
    const struct {
        const char* name;
        DWORD flags;  // Play's; ~0: Stop
    } steps[] = {{"once", 0}, {"looping while once", DSBPLAY_LOOPING}, {"once while looping", 0},
                 {"stopped", ~0ul}, {"looping", DSBPLAY_LOOPING}, {"stopped again", ~0ul}};
    // The steps build on each other: each call meets the state the one before left, so their order
    // is part of the test. The status is read straight after each call, before the 0.1 s buffer
    // can run out.
    for (const auto& step : steps) {
        DWORD status[2] = {};
        for (int i = 0; i < 2; ++i) {
            if (step.flags == ~0ul) EXPECT_EQ(DS_OK, b[i]->Stop());
            else EXPECT_EQ(DS_OK, b[i]->Play(0, 0, step.flags));
            b[i]->GetStatus(&status[i]);
        }
        EXPECT_EQ(status[0], status[1]) << step.name;
    }
    // Starting at byte 2000 leaves 2410 bytes, about 55 ms. It also makes the final position
    // telling: 0 is the buffer's start and not merely where this play began.
    for (int i = 0; i < 2; ++i) {
        b[i]->SetCurrentPosition(2000);
        b[i]->Play(0, 0, 0);
    }
    // The rendered device is advanced by this call rather than by waiting; 0.2 s is well past the
    // 55 ms left.
    RenderTo(RenderedSeconds() + 0.2);
    // Preset to playing so that the loop below polls at least once. It gives up after 300 waits of
    // at most 10 ms, about 3 s, and the assertion then reports it.
    DWORD status = DSBSTATUS_PLAYING;
    for (int wait = 0; wait < 300 && (status & DSBSTATUS_PLAYING); ++wait) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);  // the real device plays on its own clock
        b[0]->GetStatus(&status);
    }
    ASSERT_EQ(0u, status) << "the real one-shot never ended";
    // Preset to 1, so that a call that wrote nothing could not pass for the expected 0.
    DWORD rendered = 1, play[2] = {1, 1};
    b[1]->GetStatus(&rendered);
    EXPECT_EQ(0u, rendered);
    for (int i = 0; i < 2; ++i) b[i]->GetCurrentPosition(&play[i], nullptr);
    EXPECT_EQ(play[0], play[1]);
    EXPECT_EQ(0u, play[1]);
    Release(b);
}

// How a buffer's placement shows: its caps name software mixing whatever
// placement it asked for, a deferred one's status says so while it plays,
// and SetPan judges its range before the control it needs.
TEST_F(DirectSoundPair, PlacementAndThePansRangeAnswerAlike) {
    WAVEFORMATEXTENSIBLE block = Block(Mono16);
    // The first three sets have all three controls and differ only in placement: none named,
    // software, deferred. The last two lack pan control, which lets the pans below show which
    // check comes first.
    const DWORD flagSets[] = {0xE0, 0xE8, 0xE0 | DSBCAPS_LOCDEFER, DSBCAPS_CTRLVOLUME, 0};
    for (DWORD flags : flagSets) {
        SCOPED_TRACE("flags 0x" + std::to_string(flags));
        DSBUFFERDESC description = {sizeof(DSBUFFERDESC), flags, 4410, 0, &block.Format, GUID()};
        IDirectSoundBuffer* b[2] = {nullptr, nullptr};
        for (int i = 0; i < 2; ++i) ASSERT_EQ(DS_OK, devices[i]->CreateSoundBuffer(&description, &b[i], nullptr));
        DSBCAPS caps[2] = {};
        for (int i = 0; i < 2; ++i) {
            caps[i].dwSize = sizeof(DSBCAPS);
            ASSERT_EQ(DS_OK, b[i]->GetCaps(&caps[i]));
        }
        EXPECT_EQ(caps[0].dwFlags, caps[1].dwFlags) << "caps";
        // The buffer is not stopped between the two plays, so the second one turns looping on in a
        // buffer that already plays.
        for (DWORD play : {0ul, static_cast<unsigned long>(DSBPLAY_LOOPING)}) {
            DWORD status[2] = {};
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(DS_OK, b[i]->Play(0, 0, play));
                b[i]->GetStatus(&status[i]);
            }
            EXPECT_EQ(status[0], status[1]) << "status playing with 0x" << std::hex << play;
        }
        // 20000 and -10001 are out of range and 500 is within it. On a buffer without pan control,
        // only 500 gets as far as the missing control.
        for (LONG pan : {20000L, -10001L, 500L}) {
            EXPECT_EQ(b[0]->SetPan(pan), b[1]->SetPan(pan)) << "pan " << pan;
        }
        Release(b);
    }
}
