// Sound buffers on the real Wine DirectSound, and on the host's own where a
// failure, a lost buffer or a restore that never succeeds is needed.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>

#include "audio_fixture.h"

using namespace panelhost;

namespace {

// The buffer's bytes, read through its own Lock.
std::string BufferBytes(cSoundBuffer* sound) {
    // Locking the whole buffer from offset 0 cannot wrap around its end, so one region is enough
    // and the second is passed as null. A failed Lock gives an empty string, which the lost buffer
    // test relies on.
    void* region = nullptr;
    DWORD bytes = 0;
    if (FAILED(sound->buffer->Lock(0, sound->sizeBytes, &region, &bytes, nullptr, nullptr, 0))) return "";
    std::string copy(static_cast<char*>(region), bytes);
    sound->buffer->Unlock(region, bytes, nullptr, 0);
    return copy;
}

// The cast keeps bytes above 0x7F from reaching toupper as negative values, for which its
// behaviour is undefined.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// Index of the first record of `call` at or after `from`; -1 when none.
int FindCall(DsCall call, size_t from) {
    for (size_t i = from; i < DsCalls().size(); ++i) {
        if (DsCalls()[i].call == call) return static_cast<int>(i);
    }
    // Callers must check for -1 before they compare positions: a missing Lock at -1 would
    // otherwise count as coming before any Play.
    return -1;
}

}  // namespace

class SoundBufferTest : public AudioTest {
protected:
    // The table is released before SoundCount returns to 100, so a test that made a smaller table
    // has it released under its own count.
    void TearDown() override {
        ReleaseSoundTable();
        SoundCount = 100;
        AudioTest::TearDown();
    }


    // Reads what the buffer itself has, by way of LastReadVolume, which ReadSoundVolume fills.
    // That may differ from sound->volume, which holds the value last asked for.
    int32_t VolumeNow(cSoundBuffer* sound) {
        EXPECT_EQ(0, ReadSoundVolume(sound));
        return LastReadVolume;
    }
};

// [SECTION] Loading, sharing, releasing ----------------------------------------------

TEST_F(SoundBufferTest, OneFileIsOneSoundWhateverTheLetterCase) {
    // Half a second of 16-bit mono at 22050 Hz is 11025 samples, so the buffer must hold 22050
    // bytes.
    std::string path = WriteTone("Engine.wav", 0.5);
    cSoundBuffer* first = LoadSound(path.c_str(), 0);
    ASSERT_NE(nullptr, first);
    cSoundBuffer* second = LoadSound(Upper(path).c_str(), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(2, first->referenceCount);
    EXPECT_STREQ(path.c_str(), first->name) << "the name as the first caller gave it";
    EXPECT_EQ(1, first->loaded);
    EXPECT_EQ(22050u, first->sizeBytes);
    EXPECT_EQ(0u, Boxes());
    DSBCAPS caps = {};
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(0, first->buffer->GetCaps(&caps));
    const DWORD controls = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
    // One comparison checks both sides: the three controls must be set, and 3D, position
    // notification and global focus must not be.
    EXPECT_EQ(controls, caps.dwFlags & (controls | DSBCAPS_CTRL3D | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GLOBALFOCUS));
    EXPECT_EQ(22050u, caps.dwBufferBytes) << "the whole data chunk";

    // The result is null even though another holder remains, so a caller can store it over its own
    // pointer. Here the count only drops from 2 to 1.
    EXPECT_EQ(nullptr, ReleaseSound(first));
    EXPECT_EQ(1, IsSoundValid(second));
    EXPECT_EQ(1, StartSound(second, 0)) << "still playable for the other holder";
    EXPECT_EQ(nullptr, ReleaseSound(second));
    // The last reference is gone, so the check gets a pointer whose record it must not rely on.
    EXPECT_EQ(0, IsSoundValid(second));
    EXPECT_EQ(nullptr, SoundEngine.head);
    EXPECT_EQ(nullptr, SoundEngine.tail);
    EXPECT_EQ(0, IsSoundValid(nullptr));
}

// Letter case only: names a language would call equal are other files.
TEST_F(SoundBufferTest, NamesThatDifferOtherThanInCaseAreOtherSounds) {
    // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
    // would become part of "\xDF".
    std::string sharp = WriteTone("Stra\xDF" "e.wav", 0.1);  // Straße.wav in the ANSI code page
    std::string plain = WriteTone("Strasse.wav", 0.1);
    cSoundBuffer* a = LoadSound(sharp.c_str(), 0);
    cSoundBuffer* b = LoadSound(plain.c_str(), 0);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    std::string accented = WriteTone("\xC9t\xE9.wav", 0.1);  // Été.wav
    cSoundBuffer* c = LoadSound(accented.c_str(), 0);
    // The 7 characters cut off are the three letters and ".wav"; the folder before them stays as
    // it was.
    std::string otherCase = accented.substr(0, accented.size() - 7) + "\xE9T\xC9.wav";  // éTÉ.wav
    EXPECT_EQ(c, LoadSound(otherCase.c_str(), 0)) << "accented letters in other case are the same file";
    EXPECT_EQ(2, c->referenceCount);
    // c is listed twice because it was loaded twice, and one release would leave it in the
    // registry.
    for (cSoundBuffer* s : {a, b, c, c}) ReleaseSound(s);
    EXPECT_EQ(nullptr, SoundEngine.head);
}

TEST_F(SoundBufferTest, RegistryKeepsLoadOrderAndJoinsNeighboursOnRelease) {
    cSoundBuffer* a = LoadSound(WriteTone("a.wav", 0.1).c_str(), 0);
    cSoundBuffer* b = LoadSound(WriteTone("b.wav", 0.1).c_str(), 0);
    cSoundBuffer* c = LoadSound(WriteTone("c.wav", 0.1).c_str(), 0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a, SoundEngine.head);
    EXPECT_EQ(c, SoundEngine.tail);
    // The releases take the middle, the head and then the only record, so each way of unlinking is
    // met once.
    ReleaseSound(b);
    EXPECT_EQ(c, a->next);
    EXPECT_EQ(a, c->previous);
    ReleaseSound(a);
    EXPECT_EQ(c, SoundEngine.head);
    EXPECT_EQ(nullptr, c->previous);
    ReleaseSound(c);
    EXPECT_EQ(nullptr, SoundEngine.head);
}

// A failed load leaves nothing behind: the next load of the file reads it
// afresh, so a file that is still bad reports again and one that failed on a
// passing DirectSound failure loads once the device accepts it.
TEST_F(SoundBufferTest, EachLoadFailureReportsItsStepAndLeavesNothingBehind) {
    std::string tone = WriteTone("tone.wav", 0.2);
    std::string missing = folder.Path("missing.wav");
    // The chunk claims 4000 bytes but holds 1000. The file therefore opens and gets its buffer,
    // and fails only when the samples are read, at location 8.
    std::string cut = folder.Write("cut.wav", wav::Riff("WAVE", wav::Chunk("fmt ", wav::Fmt(1, 1, 22050, 16)) +
                                                                wav::Chunk("data", wav::Pattern(1000), 4000)));
    // DsCall::Count stands for no forced failure: in those cases the file itself is at fault, so a
    // second load must fail as the first did.
    struct Case {
        const char* name;
        std::string file;
        DsCall call;
        HRESULT code;
        std::string box;
        bool loadsLater;  // once the device accepts what it refused
    } cases[] = {
        {"missing file", missing, DsCall::Count, 0,
         "Error Encountered\n" + SystemTextOr(ERROR_FILE_NOT_FOUND, "winmm.dll", "") +
             "\nFull Error Code 0x2\nLocation 5\nFile " + missing,
         false},
        {"buffer refused", tone, DsCall::CreateSecondaryBuffer, DSERR_BADFORMAT,
         "DirectSound Error\n" + SystemTextOr(DSERR_BADFORMAT, "dsound.dll", "MMSystem - Unspecified Error") +
             "\nFull Error Code 0x88780064\nLocation 6\nFile: " + tone,
         true},
        {"data cut short", cut, DsCall::Count, 0,
         "Error Encountered\n" + SystemTextOr(E_FAIL, "winmm.dll", "") + "\nFull Error Code 0x80004005\nLocation 8\nFile ",
         false},
        {"buffer cannot be locked", tone, DsCall::Lock, DSERR_INVALIDCALL, DeviceBoxText(DSERR_INVALIDCALL, 9), true},
    };
    UseFake();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without devices and without records, so the load goes through every
        // step again and nothing from the case before can answer for it.
        ShutdownAudio();
        ResetFakeDirectSound();
        ClearMessageBoxes();
        if (c.call != DsCall::Count) FailDsCall(c.call, c.code);

        EXPECT_EQ(nullptr, LoadSound(c.file.c_str(), 0));
        ASSERT_EQ(1u, Boxes());
        EXPECT_EQ(c.box, LastBoxText());
        EXPECT_EQ(TestModulePath, MessageBoxes()[0].caption);
        EXPECT_EQ(0, LiveFakeBuffers()) << "no secondary buffer is kept";
        EXPECT_EQ(nullptr, SoundEngine.head) << "no record is kept";

        ResetFakeDirectSound();  // the device would now accept it
        cSoundBuffer* again = LoadSound(c.file.c_str(), 0);
        // The boxes are not cleared between the two loads. The count stays at 1 when the second
        // load works and becomes 2 when it reports again.
        if (c.loadsLater) {
            ASSERT_NE(nullptr, again);
            EXPECT_EQ(1, again->loaded);
            EXPECT_EQ(1, again->referenceCount);
            EXPECT_EQ(1u, Boxes()) << "no box for a load that works";
            EXPECT_EQ(1, StartSound(again, 0));
            ReleaseSound(again);
        } else {
            EXPECT_EQ(nullptr, again);
            ASSERT_EQ(2u, Boxes()) << "the file is read afresh and reports afresh";
            EXPECT_EQ(c.box, LastBoxText());
        }
        EXPECT_EQ(nullptr, SoundEngine.head);
    }
}

TEST_F(SoundBufferTest, AFormatDirectSoundRefusesFailsAtTheBufferStep) {
    // This runs on the real DirectSound, whose error code is not fixed here. Only the location and
    // the path at the end of the text are checked.
    std::string path = BinPath("audio_data\\ima_adpcm.wav");
    EXPECT_EQ(nullptr, LoadSound(path.c_str(), 0));
    ASSERT_EQ(1u, Boxes());
    const std::string text = LastBoxText();
    EXPECT_NE(std::string::npos, text.find("\nLocation 6\n")) << text;
    EXPECT_EQ(path, text.substr(text.size() - path.size())) << text;
}

TEST_F(SoundBufferTest, WithoutAnyDeviceALoadReportsInsteadOfTouchingIt) {
    UseFake();
    // Given without a count, the failure holds for every Create call, so no device comes up at
    // all.
    FailDsCall(DsCall::Create, DSERR_NODRIVER);
    std::string path = WriteTone("tone.wav", 0.1);
    EXPECT_EQ(nullptr, LoadSound(path.c_str(), 0));
    // The first box is from initialising the devices, at location 10 and without a file. The
    // second is from the load, which finds no device at its buffer step, location 6.
    ASSERT_EQ(2u, Boxes());
    EXPECT_EQ(DeviceBoxText(DSERR_NODRIVER, 10), MessageBoxes()[0].text) << "the load initialises the devices first";
    EXPECT_EQ(DeviceBoxText(DSERR_NODRIVER, 6) + path, MessageBoxes()[1].text);
}

TEST_F(SoundBufferTest, LoadEntrySoundShowsItsOwnBoxAtEveryFailure) {
    std::string missing = folder.Path("gone.wav");
    cSoundEntry* entry = OneEntry(missing, 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Set by hand so that the 0 expected below must come from the failed load.
        entry->loaded = 1;
        LoadEntrySound(0);
        EXPECT_EQ(nullptr, entry->sound);
        EXPECT_EQ(1, entry->failed);
        EXPECT_EQ(0, entry->loaded);
        EXPECT_EQ(errorFlagValue, GetVar("engine_sound"));
        EXPECT_EQ("LSF - Load Sound File Failed\n" + missing, LastBoxText());
        EXPECT_EQ(TestModulePath, MessageBoxes().back().caption);
        // MB_OK is 0, so this is the same value the other boxes are compared with.
        EXPECT_EQ(UINT(MB_ICONWARNING), MessageBoxes().back().flags);
    }
    EXPECT_EQ(4u, Boxes()) << "the file is looked for afresh: the loader's box and the entry's box each time";
}

TEST_F(SoundBufferTest, VoiceSoundsGoToTheVoiceDeviceOrElseToThePrimary) {
    UseFake();
    std::string path = WriteTone("voice.wav", 0.1);
    // The second argument of LoadSound asks for the voice device; deviceIndex tells which device
    // the sound really got.
    cSoundBuffer* voice = LoadSound(path.c_str(), 1);
    ASSERT_NE(nullptr, voice);
    EXPECT_EQ(1, voice->deviceIndex);
    EXPECT_EQ(FakeDeviceNumber(SoundEngine.voiceDevice), DsCallsOf(DsCall::CreateSecondaryBuffer)[0].device);

    ShutdownAudio();
    ResetFakeDirectSound();
    // The last two arguments let one call through and then fail one, so the primary device gets
    // its cooperative level and the voice device does not.
    FailDsCall(DsCall::SetCooperativeLevel, DSERR_PRIOLEVELNEEDED, 1, 1);  // no voice device
    voice = LoadSound(path.c_str(), 1);
    ASSERT_NE(nullptr, voice);
    EXPECT_EQ(nullptr, SoundEngine.voiceDevice);
    EXPECT_EQ(0, voice->deviceIndex);
    EXPECT_EQ(FakeDeviceNumber(SoundEngine.primaryDevice), DsCallsOf(DsCall::CreateSecondaryBuffer)[0].device);
    EXPECT_EQ(0u, Boxes());
}

TEST_F(SoundBufferTest, ShutdownFreesASoundWhateverItsHolders) {
    UseFake();
    std::string path = WriteTone("shared.wav", 1.0);
    cSoundBuffer* sound = LoadSound(path.c_str(), 0);
    // These two loads only add references to the same record. Nobody releases them, so the
    // shutdown has to free the sound with its count still at 3.
    LoadSound(path.c_str(), 0);
    LoadSound(path.c_str(), 0);
    ASSERT_EQ(3, sound->referenceCount);
    // Started looping, so the sound cannot have ended by itself before the shutdown has to stop
    // it.
    ASSERT_EQ(1, StartSound(sound, 1));
    EXPECT_EQ(1, LiveFakeBuffers());

    ShutdownAudio();
    EXPECT_EQ(nullptr, SoundEngine.head);
    EXPECT_EQ(0, IsSoundValid(sound));
    EXPECT_EQ(0, LiveFakeBuffers());
    EXPECT_EQ(1u, CountDsCalls(DsCall::Stop)) << "a playing sound is stopped before it is freed";
}

// [SECTION] Parameters ---------------------------------------------------------------------

TEST_F(SoundBufferTest, VolumeIsLimitedAndTheRequestRemembered) {
    cSoundBuffer* sound = LoadSound(WriteTone("v.wav", 0.1).c_str(), 0);
    ASSERT_NE(nullptr, sound);
    // The buffer takes only -10000 to 0, so -12000 is applied as -10000 and 500 as 0. The record
    // keeps the number as requested, which is what unmuting later starts from.
    struct Case {
        int32_t request;
        int32_t applied;
    } cases[] = {{500, 0}, {-12000, -10000}, {-2500, -2500}, {INT32_MIN, -10000}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, SetSoundVolume(sound, c.request)) << c.request;
        EXPECT_EQ(c.applied, VolumeNow(sound)) << c.request;
        EXPECT_EQ(c.request, sound->volume) << c.request;
    }
}

TEST_F(SoundBufferTest, PanIsLimitedToTheSides) {
    cSoundBuffer* sound = LoadSound(WriteTone("p.wav", 0.1).c_str(), 0);
    ASSERT_NE(nullptr, sound);
    struct Case {
        int32_t request;
        int32_t applied;
    } cases[] = {{20000, 10000}, {-20000, -10000}, {-3000, -3000}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, SetSoundPan(sound, c.request)) << c.request;
        // The read must come first, because it is what fills LastReadPan.
        EXPECT_EQ(0, ReadSoundPan(sound));
        EXPECT_EQ(c.applied, LastReadPan) << c.request;
    }
}

TEST_F(SoundBufferTest, FrequencyIsHeldWithinTheDevicesRange) {
    cSoundBuffer* sound = LoadSound(WriteTone("f.wav", 0.1, 22050).c_str(), 0);
    ASSERT_NE(nullptr, sound);
    // The cases below are worked out for a range of 100 to 200000 Hz, so another device range
    // would make them meaningless.
    ASSERT_EQ(100u, SoundEngine.deviceCaps[0].dwMinSecondarySampleRate);
    ASSERT_EQ(200000u, SoundEngine.deviceCaps[0].dwMaxSecondarySampleRate);
    // 0 is not raised to the minimum: DirectSound takes it as the buffer's original rate, here
    // 22050. 1 and 99 become 100. 4000000000 does not fit a signed 32-bit number, so the limits
    // must be compared unsigned.
    struct Case {
        uint32_t request;
        uint32_t applied;
    } cases[] = {{44100, 44100}, {0, 22050}, {1, 100}, {4000000000u, 200000}, {99, 100}, {200001, 200000}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, SetSoundFrequency(sound, c.request)) << c.request;
        uint32_t rate = 0;
        EXPECT_EQ(0, ReadSoundFrequency(sound, &rate));
        EXPECT_EQ(c.applied, rate) << c.request;
    }
    // Zeroed capabilities: every rate becomes 0, the file's own.
    SetSoundFrequency(sound, 30000);
    // With minimum and maximum both 0, 44100 is limited to 0, which DirectSound reads as the
    // original rate. The 30000 set just before makes the return to 22050 visible.
    ZeroMemory(&SoundEngine.deviceCaps[0], sizeof(DSCAPS));
    EXPECT_EQ(0, SetSoundFrequency(sound, 44100));
    uint32_t rate = 0;
    ReadSoundFrequency(sound, &rate);
    EXPECT_EQ(22050u, rate);
}

TEST_F(SoundBufferTest, ARecordWithoutABufferDoesNothing) {
    cSoundBuffer empty = {};
    // A value no call here asks for, so a volume stored in spite of the failure would show.
    empty.volume = 7;
    EXPECT_EQ(E_FAIL, SetSoundVolume(&empty, -100));
    EXPECT_EQ(7, empty.volume) << "nothing remembered";
    EXPECT_EQ(E_FAIL, SetSoundPan(&empty, 0));
    EXPECT_EQ(E_FAIL, SetSoundFrequency(&empty, 0));
    EXPECT_EQ(E_FAIL, ReadSoundVolume(&empty));
    EXPECT_EQ(E_FAIL, ReadSoundPan(&empty));
    uint32_t rate = 5;
    EXPECT_EQ(E_FAIL, ReadSoundFrequency(&empty, &rate));
    // The calls that start or ask about playing answer 0 rather than an error code. RestoreSound
    // also gives 0, since without a buffer there is nothing to restore.
    EXPECT_EQ(0, StartSound(&empty, 1));
    EXPECT_EQ(0, IsSoundPlaying(&empty));
    EXPECT_EQ(0, GetSoundPlayState(&empty));
    EXPECT_EQ(0, RestoreSound(&empty));
    StopSound(&empty);
}

// [SECTION] Playing ------------------------------------------------------------------------

TEST_F(SoundBufferTest, PlayStatesAreOnceLoopedOrStopped) {
    // Five seconds are long enough that the sound does not end by itself on the real device while
    // its state is being checked.
    cSoundBuffer* sound = LoadSound(WriteTone("long.wav", 5.0).c_str(), 0);
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(0, GetSoundPlayState(sound));
    ASSERT_EQ(1, StartSound(sound, 1));
    // 5 is DSBSTATUS_PLAYING (1) with DSBSTATUS_LOOPING (4); a sound played once gives 1.
    EXPECT_EQ(5, GetSoundPlayState(sound));
    EXPECT_EQ(1, IsSoundPlaying(sound));
    StopSound(sound);
    EXPECT_EQ(0, GetSoundPlayState(sound));
    // Starts at 1 so that the 0 below must have been written by the call.
    DWORD position = 1;
    sound->buffer->GetCurrentPosition(&position, nullptr);
    EXPECT_EQ(0u, position) << "stopping rewinds";
    ASSERT_EQ(1, StartSound(sound, 0));
    EXPECT_EQ(1, GetSoundPlayState(sound));
    StopSound(sound);
}

// A stop that stopped and rewound the buffer is not made again until
// something may have moved it: a play, or any failed call on the buffer.
TEST_F(SoundBufferTest, AStopIsRepeatedOnlyOnceSomethingMayHaveMovedTheBuffer) {
    UseFake();
    cSoundBuffer* sound = LoadSound(WriteTone("rest.wav", 0.2).c_str(), 0);
    ASSERT_NE(nullptr, sound);
    // Each case acts on the resting buffer and then counts the calls of the next StopSound: 0 when
    // the buffer is still known to be at rest, 1 when that is no longer certain.
    struct Case {
        const char* name;
        std::function<void()> between;
        size_t stops;  // made by the StopSound after it
    } cases[] = {
        {"nothing", [] {}, 0},
        {"a play", [&] { StartSound(sound, 0); }, 1},
        {"a start that failed", [&] { FailDsCall(DsCall::Play, DSERR_INVALIDCALL, 1); StartSound(sound, 0); }, 1},
        {"a volume set", [&] { SetSoundVolume(sound, -100); }, 0},
        {"a volume refused", [&] { FailDsCall(DsCall::SetVolume, DSERR_INVALIDCALL, 1); SetSoundVolume(sound, -100); }, 1},
        {"a status that failed", [&] { FailDsCall(DsCall::GetStatus, DSERR_INVALIDCALL, 1); IsSoundPlaying(sound); }, 1},
        {"a rewind that failed",
         [&] {
             // The stop in here halts the buffer but fails to rewind it. The buffer does not count
             // as resting, so the next StopSound must make both calls again.
             StartSound(sound, 0);
             FailDsCall(DsCall::SetCurrentPosition, DSERR_INVALIDCALL, 1);
             StopSound(sound);
         },
         1},
        {"a loss seen", [&] { MarkBufferLost(sound->buffer); IsSoundPlaying(sound); }, 1},
    };
    // Brings the buffer to rest for the first case. After that, the StopSound at the end of each
    // case does this for the next one, so the loop depends on it.
    StopSound(sound);
    for (const Case& c : cases) {
        c.between();
        // Clears the calls made by the step in between, so that only those of the StopSound below
        // are counted.
        ResetFakeDirectSound();
        StopSound(sound);
        EXPECT_EQ(c.stops, CountDsCalls(DsCall::Stop)) << c.name;
        EXPECT_EQ(c.stops, CountDsCalls(DsCall::SetCurrentPosition)) << c.name;
    }
    ReleaseSound(sound);
}

TEST_F(SoundBufferTest, ALostBufferIsRestoredAndRefilledBeforeItPlays) {
    UseFake();
    std::string samples = wav::Tone16(22050, 22050, 440.0, 0.5);
    cSoundBuffer* sound = LoadSound(folder.Write("lost.wav", wav::PcmWave(1, 22050, 16, samples)).c_str(), 0);
    ASSERT_NE(nullptr, sound);
    ASSERT_TRUE(MarkBufferLost(sound->buffer));
    EXPECT_EQ("", BufferBytes(sound)) << "a lost buffer cannot be locked";
    ResetFakeDirectSound();
    FailDsCall(DsCall::Restore, DSERR_BUFFERLOST, 3);  // lost for a little while

    EXPECT_EQ(1, StartSound(sound, 0));
    // Finds the Restore that succeeded. The searches below begin there, so a Lock made before the
    // buffer was back cannot pass for the refill.
    int restored = -1;
    for (size_t i = 0; i < DsCalls().size(); ++i) {
        if (DsCalls()[i].call == DsCall::Restore && DsCalls()[i].result == 0) restored = static_cast<int>(i);
    }
    ASSERT_GE(restored, 0);
    int lock = FindCall(DsCall::Lock, restored);
    int play = FindCall(DsCall::Play, restored);
    ASSERT_GE(lock, 0) << "refilled";
    EXPECT_LT(lock, play) << "refilled before playing";
    // Three lost answers and then a success. A round has two tries and waits only after the first:
    // 10 ms after try 1, none after try 2, 10 ms after try 3, and try 4 succeeds. That gives the
    // two waits below.
    EXPECT_EQ(4u, CountDsCalls(DsCall::Restore));
    EXPECT_EQ(std::vector<DWORD>({10, 10}), Sleeps()) << "a wait after each lost answer of a round's first try";
    StopSound(sound);
    EXPECT_EQ(samples, BufferBytes(sound)) << "the file's samples are back";
}

// A restore that succeeds but whose refill fails leaves the buffer without
// the file's samples: the next start fills it again before it plays, for
// every sound sharing it.
TEST_F(SoundBufferTest, ARefillThatFailedAfterARestoreIsMadeBeforeTheNextPlay) {
    UseFake();
    std::string samples = wav::Tone16(22050, 22050, 440.0, 0.5);
    std::string path = folder.Write("refill.wav", wav::PcmWave(1, 22050, 16, samples));
    cSoundBuffer* sound = LoadSound(path.c_str(), 0);
    ASSERT_NE(nullptr, sound);
    ASSERT_EQ(sound, LoadSound(path.c_str(), 0)) << "shared by a second holder";
    ASSERT_TRUE(MarkBufferLost(sound->buffer));
    ResetFakeDirectSound();
    // Only one Lock fails, and it is the refill's: the restore before it succeeds, so the buffer
    // is back but without the file's samples.
    FailDsCall(DsCall::Lock, DSERR_INVALIDCALL, 1);

    EXPECT_EQ(0, StartSound(sound, 0));
    EXPECT_EQ(1u, Boxes()) << "the failed lock is reported";
    EXPECT_EQ(0u, CountDsCalls(DsCall::Play));

    // Takes away the forced failure. The status no longer says that the buffer is lost, so only
    // what the sound remembers of the failed refill can cause another one.
    ResetFakeDirectSound();
    EXPECT_EQ(1, StartSound(sound, 0));
    int lock = FindCall(DsCall::Lock, 0);
    int play = FindCall(DsCall::Play, 0);
    ASSERT_GE(lock, 0) << "filled again, though the buffer is no longer lost";
    EXPECT_LT(lock, play);
    StopSound(sound);
    EXPECT_EQ(samples, BufferBytes(sound)) << "the file's samples, from their start";

    ResetFakeDirectSound();
    // The third start shows that the need for a refill is dropped once it has been met.
    EXPECT_EQ(1, StartSound(sound, 0));
    EXPECT_EQ(0u, CountDsCalls(DsCall::Lock)) << "once filled, a start does not fill again";
    // Two releases, one for each of the two loads.
    ReleaseSound(sound);
    ReleaseSound(sound);
}

TEST_F(SoundBufferTest, ABufferThatNeverRestoresGivesUpAfterAboutASecond) {
    UseFake();
    cSoundBuffer* sound = LoadSound(WriteTone("gone.wav", 0.2).c_str(), 0);
    ASSERT_NE(nullptr, sound);
    MarkBufferLost(sound->buffer);
    ResetFakeDirectSound();
    // Without a count every Restore fails, so the start returns only because the number of tries
    // is limited.
    FailDsCall(DsCall::Restore, DSERR_BUFFERLOST);

    EXPECT_EQ(0, StartSound(sound, 1));
    DWORD waited = 0;
    // The waits are added up from the host's record. At 10 ms each, as in the test of a buffer
    // lost for a while, 1000 ms would be 100 rounds.
    for (DWORD ms : Sleeps()) waited += ms;
    EXPECT_EQ(1000u, waited);
    EXPECT_EQ(0u, CountDsCalls(DsCall::Play));
    EXPECT_EQ(0u, Boxes()) << "the caller reports a start that failed";
    EXPECT_EQ(0, StartSound(sound, 1)) << "and again, just as bounded";
}

TEST_F(SoundBufferTest, AStatusThatCannotBeReadStopsTheStart) {
    UseFake();
    cSoundBuffer* sound = LoadSound(WriteTone("s.wav", 0.2).c_str(), 0);
    ASSERT_NE(nullptr, sound);
    // The failure serves one GetStatus only. RestoreSound uses it up and hands the code back, so
    // it has to be set again for StartSound, which turns it into a plain 0. The start after that
    // reads the status and plays.
    FailDsCall(DsCall::GetStatus, DSERR_INVALIDCALL, 1);
    EXPECT_EQ(DSERR_INVALIDCALL, RestoreSound(sound));
    FailDsCall(DsCall::GetStatus, DSERR_INVALIDCALL, 1);
    EXPECT_EQ(0, StartSound(sound, 0));
    EXPECT_EQ(1, StartSound(sound, 0));
    StopSound(sound);
}

// [SECTION] All sounds, and the entry's sound ---------------------------------------------

TEST_F(SoundBufferTest, MuteSilencesAllAndUnmuteGivesEachItsVolumeWithinRange) {
    UseFake();
    // `back` is the request limited to -10000 to 0, as unmuting must apply it: -12000 comes back
    // as -10000 and 500 as 0.
    struct Case {
        const char* file;
        int32_t request;
        int32_t back;
    } cases[] = {{"a.wav", -2000, -2000}, {"b.wav", -12000, -10000}, {"c.wav", 500, 0}, {"d.wav", 0, 0}};
    std::vector<cSoundBuffer*> sounds;
    for (const Case& c : cases) {
        sounds.push_back(LoadSound(WriteTone(c.file, 0.1).c_str(), 0));
        ASSERT_NE(nullptr, sounds.back());
        SetSoundVolume(sounds.back(), c.request);
    }
    MuteAllSounds();
    for (cSoundBuffer* sound : sounds) EXPECT_EQ(-10000, VolumeNow(sound));
    // Muting changes the buffers only. Were the silent volume stored in the record too, unmuting
    // would have nothing to go back to.
    for (size_t i = 0; i < sounds.size(); ++i) EXPECT_EQ(cases[i].request, sounds[i]->volume) << "remembered";

    ResetFakeDirectSound();
    UnmuteAllSounds();
    for (size_t i = 0; i < sounds.size(); ++i) EXPECT_EQ(cases[i].back, VolumeNow(sounds[i])) << cases[i].file;
    // DirectSound refuses volumes outside -10000 to 0, so a remembered request passed on without
    // limiting it would show here as a failed call.
    for (const DsCallRecord& call : DsCallsOf(DsCall::SetVolume)) EXPECT_EQ(S_OK, call.result) << call.argument;
}

TEST_F(SoundBufferTest, AnEntryLoadedWhileMutedIsSilentUntilUnmuted) {
    // The rate differs from the usual 22050 Hz, so the 11025 expected below can only come from
    // this file.
    cSoundEntry* entry = OneEntry(WriteTone("muted.wav", 0.1, 11025), -1500);
    cSoundDetails& details = DetailsOf(*entry);
    // The entry's frequency variable is its own slot. The slot is named before
    // TakeSlotIdentifiers, which needs the name to find the variable.
    details.frequencyVar = &details.frequencySlot;
    lstrcpynA(details.frequencySlot.name, "engine_rate", LVAR_NAME_SIZE);
    TakeSlotIdentifiers(*entry);
    // Zeroed first, so that the rate read back later must have been written by the load.
    SetVar("engine_rate", 0);
    OutputMuted = 1;

    LoadEntrySound(0);
    ASSERT_NE(nullptr, entry->sound);
    EXPECT_EQ(1, entry->loaded);
    EXPECT_EQ(0, entry->failed);
    EXPECT_EQ(0, LastSoundResult);
    // The buffer is silent while the record already holds the entry's -1500, which UnmuteAllSounds
    // applies below.
    EXPECT_EQ(-10000, VolumeNow(entry->sound));
    EXPECT_EQ(-1500, entry->sound->volume);
    EXPECT_EQ(11025, entry->frequency);
    EXPECT_EQ(11025.0, GetVar("engine_rate"));

    OutputMuted = 0;
    UnmuteAllSounds();
    EXPECT_EQ(-1500, VolumeNow(entry->sound));
    // The null that ReleaseSound returns is stored, so the entry keeps no pointer to a released
    // sound.
    entry->sound = ReleaseSound(entry->sound);
}

TEST_F(SoundBufferTest, AnEntryLoadedAudibleTakesItsVolume) {
    cSoundEntry* entry = OneEntry(WriteTone("plain.wav", 0.1), -700);
    // Left over as if from an earlier sound; the load must clear it, since the new buffer has not
    // been started.
    entry->started = 1;
    LoadEntrySound(0);
    ASSERT_NE(nullptr, entry->sound);
    EXPECT_EQ(0, entry->started);
    EXPECT_EQ(-700, VolumeNow(entry->sound));
    EXPECT_EQ(22050, entry->frequency);
    EXPECT_EQ(0u, Boxes());
    entry->sound = ReleaseSound(entry->sound);
}

TEST_F(SoundBufferTest, AVolumeRefusedAtLoadMarksTheEntryFailedWithTheSoundBox) {
    UseFake();
    std::string path = WriteTone("refused.wav", 0.1);
    cSoundEntry* entry = OneEntry(path, -100);
    entry->action = 3;
    // Only the first SetVolume is refused. The file is read and its buffer made by then, so the
    // failure belongs to the entry's setup and not to loading the sound.
    FailDsCall(DsCall::SetVolume, DSERR_CONTROLUNAVAIL, 1);
    LoadEntrySound(0);
    EXPECT_EQ(DSERR_CONTROLUNAVAIL, LastSoundResult);
    EXPECT_EQ(1, entry->failed);
    EXPECT_EQ(1, entry->loaded) << "the sound itself did load";
    EXPECT_EQ(errorFlagValue, GetVar("engine_sound"));
    // One box only: the sound action box stands in place of the load box, because the file did
    // load.
    ASSERT_EQ(1u, Boxes());
    // 0x8878001E splits into facility 0x878 = 2168 and error 0x1E = 30.
    EXPECT_EQ("DirectSound Error\nFacility 2168\nError ID 30\n" +
                  SystemTextOr(DSERR_CONTROLUNAVAIL, "dsound.dll", "No system text for this code") +
                  "\nFull Error Code 0x8878001e\n\nSound " + path + "\nAction 3",
              LastBoxText());
    // An entry marked failed can still hold a sound, so it has to be released like any other.
    entry->sound = ReleaseSound(entry->sound);
}
