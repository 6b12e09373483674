// The audio engine's devices: the choice made in sound.cfg, set-up on the
// real Wine DirectSound, and every failure the host's own DirectSound can
// provoke, with its box, its retries and its waits.
#include <gtest/gtest.h>

#include <stdio.h>

#include "audio_fixture.h"
#include "sound_module_fixture.h"
#include "sound_module/gauge/sound_tick.h"

using namespace panelhost;

namespace {

// The two GUIDs are the ones DirectSound defines for the default playback and default voice
// playback devices. They differ only in the last digit of Data1, so a mix-up between the two roles
// shows up there.
const GUID DefaultPlayback = {0xDEF00000, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};
const GUID DefaultVoicePlayback = {0xDEF00002, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};
// A well-formed GUID that is expected to match no device, so asking for it is refused and the
// fallback to a default device becomes visible.
const GUID Absent = {0x12345678, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};
const char AbsentText[] = "{12345678-1234-5678-9abc-def012345678}";

// The severity bit is clear, so this is a success code although it isn't zero. A check for S_OK
// alone would take it for a failure, while SUCCEEDED would also let S_FALSE through; the failure
// table below holds a case for each.
const HRESULT NoVirtualization = 0x0878000A;

// Gives GUIDs a printable form, so a failed comparison shows both values. Digits come out in upper
// case, which makes the result independent of the case used in sound.cfg. The text is 38
// characters, well within the buffer.
std::string GuidText(const GUID& g) {
    char text[64];
    snprintf(text, sizeof(text), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
             g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// The devices DirectSoundCreate was asked for, in order.
std::vector<std::string> DevicesAskedFor() {
    std::vector<std::string> asked;
    // Refused requests are recorded too, so a device that can't be opened appears just before the
    // one tried in its place.
    for (const DsCallRecord& call : DsCallsOf(DsCall::Create)) asked.push_back(GuidText(call.guid));
    return asked;
}

// Stores the first real device in the GUID behind context. Returning TRUE continues the
// enumeration and FALSE ends it. If no real device is listed the GUID stays as the caller set it,
// so the caller has to zero it first.
BOOL CALLBACK FirstDevice(LPGUID guid, LPCSTR, LPCSTR, LPVOID context) {
    if (guid == nullptr) return TRUE;  // the "primary sound driver" entry
    *static_cast<GUID*>(context) = *guid;
    return FALSE;
}

}  // namespace

// [SECTION] sound.cfg values ---------------------------------------------------------

TEST(ParseDeviceGuidTest, ReadsFixedPositionsOfThirtyEightCharacters) {
    // The last case shows what a bad digit does: each field keeps the digits before it. "1234567G"
    // gives 0x1234567, not 0x12345670, "12G4" gives 0x12 and "zz" gives 0, and the parse still
    // returns 1.
    struct Case {
        const char* text;
        GUID guid;
    } cases[] = {
        {"{DEF00000-9C6D-47ED-AAF1-4DDA8F2B5C03}", DefaultPlayback},
        {"{def00002-9c6d-47ed-aaf1-4dda8f2b5c03}", DefaultVoicePlayback},
        {"[12345678x1234x5678x9ABCxDEF012345678]", Absent},  // separators are not examined
        {"{1234567G-12G4-5678-9ABC-DEF0123456zz}", {0x1234567, 0x12, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0}}},
    };
    for (const Case& c : cases) {
        GUID guid = {};
        EXPECT_EQ(1, ParseDeviceGuid(c.text, &guid)) << c.text;
        EXPECT_EQ(GuidText(c.guid), GuidText(guid)) << c.text;
    }
}

// The lengths here are 0, 37, 39 and 36 characters; the last is a correct GUID without its braces.
// Starting from a non-zero GUID makes a partial write or a clearing of the target visible.
TEST(ParseDeviceGuidTest, OtherLengthsLeaveTheGuidAlone) {
    const char* texts[] = {"", "{DEF00000-9C6D-47ED-AAF1-4DDA8F2B5C0}", "{DEF00000-9C6D-47ED-AAF1-4DDA8F2B5C03}}",
                           "DEF00000-9C6D-47ED-AAF1-4DDA8F2B5C03"};
    for (const char* text : texts) {
        GUID guid = Absent;
        EXPECT_EQ(0, ParseDeviceGuid(text, &guid)) << text;
        EXPECT_EQ(GuidText(Absent), GuidText(guid)) << text;
    }
}

class DeviceChoiceTest : public AudioTest {};

TEST_F(DeviceChoiceTest, MissingOrUnusableValuesSelectTheDefaultDevices) {
    const std::string def = GuidText(DefaultPlayback);
    const std::string voice = GuidText(DefaultVoicePlayback);
    const std::string absent = GuidText(Absent);
    // The asked column lists the requests in order, primary role first. A value that can't be used
    // never reaches DirectSoundCreate, so such cases show just the two defaults. A usable value
    // for an absent device costs one extra request: an absent voice device gives default, absent,
    // default voice. A zero Data1 counts as unusable even when the remaining fields are filled in.
    struct Case {
        const char* name;
        bool appData;
        const char* cfg;  // null: no file
        std::vector<std::string> asked;
    } cases[] = {
        {"no APPDATA", false, "[DEVICE]\nPrimaryDevice={12345678-1234-5678-9abc-def012345678}\n", {def, voice}},
        {"no sound.cfg", true, nullptr, {def, voice}},
        {"empty DEVICE section", true, "[DEVICE]\n", {def, voice}},
        {"37 and 39 characters", true,
         "[DEVICE]\nPrimaryDevice={12345678-1234-5678-9abc-def01234567}\n"
         "VoiceDevice={12345678-1234-5678-9abc-def0123456789}\n",
         {def, voice}},
        {"zero Data1", true,
         "[DEVICE]\nPrimaryDevice={00000000-1234-5678-9abc-def012345678}\n"
         "VoiceDevice={00000000-1234-5678-9abc-def012345678}\n",
         {def, voice}},
        {"absent primary device", true, "[DEVICE]\nPrimaryDevice={12345678-1234-5678-9abc-def012345678}\n",
         {absent, def, voice}},
        {"absent voice device", true, "[DEVICE]\nVoiceDevice = {12345678-1234-5678-9ABC-DEF012345678}\n",
         {def, absent, voice}},
    };
    UseFake();
    for (const Case& c : cases) {
        // The previous case's devices are released before the records are cleared, so those
        // releases don't mix with the calls of the case about to run.
        ShutdownSoundDevices();
        ResetFakeDirectSound();
        ClearMessageBoxes();
        if (c.cfg) WriteSoundCfg(c.cfg);
        // The file written by an earlier case is still there, so a case without a file has to
        // remove it.
        if (!c.cfg) DeleteFileA(folder.Path("kvz_sound\\sound.cfg").c_str());
        // Passing null deletes the variable. The first case has a valid file on disk at that
        // moment, which proves that the path really depends on APPDATA.
        SetEnvironmentVariableA("APPDATA", c.appData ? folder.Root().c_str() : nullptr);

        EXPECT_EQ(0, InitSoundDevices()) << c.name;
        EXPECT_EQ(c.asked, DevicesAskedFor()) << c.name;
        EXPECT_EQ(0u, Boxes()) << c.name << ": a fallback shows nothing";
        EXPECT_EQ(1, SoundEngine.ready) << c.name;
        EXPECT_EQ(1, IsVoiceAvailable()) << c.name;
    }
}

// [SECTION] The real DirectSound -------------------------------------------------------

class RealDevicesTest : public AudioTest {};

// Both roles name the same GUID, yet each must get its own DirectSound object, so that releasing
// or configuring one leaves the other alone.
TEST_F(RealDevicesTest, BothRolesOnOneDeviceGiveTwoObjectsAndAVoice) {
    GUID device = {};
    DirectSoundEnumerateA(FirstDevice, &device);
    // Data1 is still zero when the callback found nothing. Such a GUID would also be rejected as a
    // sound.cfg value, so the test could not choose its device.
    if (device.Data1 == 0) GTEST_SKIP() << "DirectSound lists no playback device";
    WriteSoundCfg("[DEVICE]\nPrimaryDevice=" + GuidText(device) + "\nVoiceDevice=" + GuidText(device) + "\n");

    ASSERT_EQ(0, InitSoundDevices());
    EXPECT_EQ(0u, Boxes());
    ASSERT_NE(nullptr, SoundEngine.primaryDevice);
    ASSERT_NE(nullptr, SoundEngine.voiceDevice);
    EXPECT_NE(SoundEngine.primaryDevice, SoundEngine.voiceDevice);
    EXPECT_EQ(1, IsVoiceAvailable());
    for (int i = 0; i < 2; ++i) {
        // 96 is the size of DSCAPS, which has to be in dwSize before DirectSound fills the
        // structure. The two rates below show that the call really filled it for each device.
        EXPECT_EQ(96u, SoundEngine.deviceCaps[i].dwSize) << i;
        EXPECT_EQ(100u, SoundEngine.deviceCaps[i].dwMinSecondarySampleRate) << i;
        EXPECT_EQ(200000u, SoundEngine.deviceCaps[i].dwMaxSecondarySampleRate) << i;
    }
}

TEST_F(RealDevicesTest, EachDeviceGetsPriorityOnTheSimulatorsWindowAndTheOutputFormat) {
    UseFake();  // passes every call through, recording it
    ASSERT_EQ(0, InitSoundDevices());
    auto levels = DsCallsOf(DsCall::SetCooperativeLevel);
    ASSERT_EQ(2u, levels.size());
    for (const DsCallRecord& call : levels) {
        EXPECT_EQ(FindWindowW(L"FS98MAIN", nullptr), call.window);
        // Without this check a missing window would go unnoticed, since the comparison above would
        // then hold with null on both sides.
        EXPECT_NE(nullptr, call.window);
        EXPECT_EQ(DSSCL_PRIORITY, call.argument);
    }
    auto creates = DsCallsOf(DsCall::Create);
    // Exactly two creations mean that neither role needed its fallback, so the entries of creates
    // and levels can be matched by index.
    ASSERT_EQ(2u, creates.size());
    EXPECT_EQ(creates[0].device, levels[0].device) << "primary first";
    EXPECT_EQ(creates[1].device, levels[1].device);
    auto formats = DsCallsOf(DsCall::SetFormat);
    ASSERT_EQ(2u, formats.size());
    EXPECT_EQ(22050, formats[0].argument);
    EXPECT_EQ(S_OK, formats[1].result);
    EXPECT_EQ(0, LiveFakeBuffers()) << "both primary buffers were let go";
    EXPECT_EQ(0u, Sleeps().size());
}

TEST_F(RealDevicesTest, AnotherInitialisationRecreatesBothDevicesAndShutdownReleasesThem) {
    UseFake();
    ASSERT_EQ(0, InitSoundDevices());
    ASSERT_EQ(0, InitSoundDevices());
    // Each initialisation creates two devices, giving four in all. Only two may still be live, so
    // the second run must have released the first pair, and the engine must point at creations 2
    // and 3.
    EXPECT_EQ(4u, CountDsCalls(DsCall::Create));
    EXPECT_EQ(2, LiveFakeDevices());
    auto creates = DsCallsOf(DsCall::Create);
    EXPECT_EQ(creates[2].device, FakeDeviceNumber(SoundEngine.primaryDevice));
    EXPECT_EQ(creates[3].device, FakeDeviceNumber(SoundEngine.voiceDevice));

    EXPECT_EQ(0, ShutdownSoundDevices());
    EXPECT_EQ(0, LiveFakeDevices());
    EXPECT_EQ(nullptr, SoundEngine.primaryDevice);
    EXPECT_EQ(nullptr, SoundEngine.voiceDevice);
    EXPECT_EQ(nullptr, SoundEngine.deviceCaps);
    EXPECT_EQ(0, SoundEngine.ready);
    // The flag doesn't block a later start: the table tests shut down before each case and still
    // expect the next initialisation to succeed.
    EXPECT_EQ(1, SoundEngine.shuttingDown);
}

// [SECTION] Failures -----------------------------------------------------------------------

class DeviceFailureTest : public AudioTest {};

// Each row makes one DirectSound call fail and states everything observable afterwards. Most
// primary failures end the initialisation with a box, while a voice failure at the cooperative
// level or primary buffer only drops the voice and still returns 0.
TEST_F(DeviceFailureTest, EachStepFailsWithItsBoxOrFallsBackSilently) {
    struct Case {
        const char* name;
        DsCall call;
        HRESULT code;
        int count;
        // The number of calls let through before the failures begin. Since the primary device is
        // set up first, a skip of 1 aims the failure at the voice device's call.
        int skip;
        HRESULT result;
        std::string box;  // empty: none
        // Counts refused attempts as well. One refusal of the primary gives 3: the refused call,
        // its second attempt and the voice device. Two refusals end the run at 2.
        size_t creates;
        // Failed attempts count here. Two DSERR_ALLOCATED failures give 4 calls: two failures and
        // a success for the primary, then one for the voice.
        size_t primaryBuffers;
        // Each DSERR_ALLOCATED on the primary device is followed by a wait, the third and last one
        // included, so three failures give 3 waits. The voice device's buffer is tried once,
        // without a wait.
        size_t waits;  // of 1000 ms
        bool ready;
        // A device can be present while ready is false: when a step after its creation fails, the
        // object is kept until the next initialisation or shutdown releases it.
        bool primary;
        bool voice;
    } cases[] = {
        {"primary device refused twice", DsCall::Create, DSERR_NODRIVER, 2, 0, DSERR_NODRIVER,
         DeviceBoxText(DSERR_NODRIVER, 10), 2, 0, 0, false, false, false},
        {"primary device refused once", DsCall::Create, DSERR_NODRIVER, 1, 0, 0, "", 3, 2, 0, true, true, true},
        {"primary cooperative level", DsCall::SetCooperativeLevel, DSERR_PRIOLEVELNEEDED, 1, 0, DSERR_PRIOLEVELNEEDED,
         DeviceBoxText(DSERR_PRIOLEVELNEEDED, 11), 1, 0, 0, false, true, false},
        {"primary buffer three times", DsCall::CreatePrimaryBuffer, DSERR_ALLOCATED, 3, 0, DSERR_ALLOCATED,
         DeviceBoxText(DSERR_ALLOCATED, 12), 1, 3, 3, false, true, false},
        {"primary buffer twice", DsCall::CreatePrimaryBuffer, DSERR_ALLOCATED, 2, 0, 0, "", 2, 4, 2, true, true, true},
        {"primary buffer without virtualisation", DsCall::CreatePrimaryBuffer, NoVirtualization, 1, 0, 0, "", 2, 2, 0,
         true, true, true},
        {"primary buffer with another success code", DsCall::CreatePrimaryBuffer, S_FALSE, 1, 0, S_FALSE,
         "Error Encountered\n" + SystemTextOr(S_FALSE, "winmm.dll", "MMSYSERR_ERROR: unspecified error") +
             "\nFull Error Code 0x1\nLocation 12\nFile ",
         1, 1, 0, false, true, false},
        {"primary output format", DsCall::SetFormat, DSERR_BADFORMAT, 1, 0, DSERR_BADFORMAT,
         DeviceBoxText(DSERR_BADFORMAT, 120), 1, 1, 0, false, true, false},
        {"voice device refused twice", DsCall::Create, DSERR_NODRIVER, 2, 1, DSERR_NODRIVER,
         DeviceBoxText(DSERR_NODRIVER, 13), 3, 1, 0, false, true, false},
        {"voice cooperative level", DsCall::SetCooperativeLevel, DSERR_PRIOLEVELNEEDED, 1, 1, 0, "", 2, 1, 0, true,
         true, false},
        {"voice primary buffer", DsCall::CreatePrimaryBuffer, DSERR_ALLOCATED, 1, 1, 0, "", 2, 2, 0, true, true, false},
        {"voice output format", DsCall::SetFormat, DSERR_BADFORMAT, 1, 1, DSERR_BADFORMAT,
         DeviceBoxText(DSERR_BADFORMAT, 130), 2, 2, 0, false, true, true},
    };
    UseFake();
    for (const Case& c : cases) {
        ShutdownSoundDevices();
        ResetFakeDirectSound();
        ClearMessageBoxes();
        ClearSleeps();
        // Set after the shutdown and the reset, so that the planned failure and its skip count
        // apply to this case's initialisation alone.
        FailDsCall(c.call, c.code, c.count, c.skip);

        EXPECT_EQ(c.result, InitSoundDevices()) << c.name;
        if (c.box.empty()) {
            EXPECT_EQ(0u, Boxes()) << c.name;
        } else {
            // An assertion rather than an expectation, because the next line reads the first box.
            ASSERT_EQ(1u, Boxes()) << c.name;
            const MessageBoxRecord& box = MessageBoxes()[0];
            EXPECT_EQ(c.box, box.text) << c.name;
            EXPECT_EQ(TestModulePath, box.caption) << c.name;
            EXPECT_EQ(UINT(MB_ICONWARNING | MB_OK), box.flags) << c.name;
        }
        EXPECT_EQ(c.creates, CountDsCalls(DsCall::Create)) << c.name;
        EXPECT_EQ(c.primaryBuffers, CountDsCalls(DsCall::CreatePrimaryBuffer)) << c.name;
        EXPECT_EQ(c.waits, CountSleeps(1000)) << c.name;
        // Comparing the total with the number of 1000 ms waits rules out a wait of another length.
        EXPECT_EQ(c.waits, Sleeps().size()) << c.name << ": no other waits";
        EXPECT_EQ(c.ready, SoundEngine.ready == 1) << c.name;
        EXPECT_EQ(c.primary, SoundEngine.primaryDevice != nullptr) << c.name;
        EXPECT_EQ(c.voice, SoundEngine.voiceDevice != nullptr) << c.name;
        EXPECT_EQ(0, LiveFakeBuffers()) << c.name << ": no primary buffer is kept";
        // When the engine isn't ready, IsVoiceAvailable runs the initialisation again, which would
        // test a second run instead of the state this case left behind.
        if (c.ready) {
            EXPECT_EQ(c.voice ? 1 : 0, IsVoiceAvailable()) << c.name;
        }
    }
}

TEST_F(DeviceFailureTest, EveryOccasionThatInitialisesAgainShowsTheBoxAgain) {
    UseFake();
    // With no count given the failure persists. Each of the three initialisations makes two
    // refused requests and shows one box, which gives the 6 creations and 3 boxes below.
    FailDsCall(DsCall::Create, DSERR_NODRIVER);
    EXPECT_EQ(DSERR_NODRIVER, InitSoundDevices());
    EXPECT_EQ(DSERR_NODRIVER, InitSoundDevices());
    EXPECT_EQ(0, IsVoiceAvailable()) << "runs the initialisation first, since it is not ready";
    EXPECT_EQ(3u, Boxes());
    EXPECT_EQ(6u, CountDsCalls(DsCall::Create));
}

TEST_F(DeviceFailureTest, AFailedVoiceDeviceIsRecreatedByTheNextInitialisation) {
    UseFake();
    // The primary's format call passes and the voice's fails once. That failure is then used up,
    // so the next initialisation meets no obstacle.
    FailDsCall(DsCall::SetFormat, DSERR_BADFORMAT, 1, 1);
    ASSERT_EQ(DSERR_BADFORMAT, InitSoundDevices());
    // The voice device was created before its format failed, so both objects are still held at
    // this point.
    EXPECT_EQ(2, LiveFakeDevices());
    EXPECT_EQ(1, IsVoiceAvailable()) << "the next initialisation succeeds";
    EXPECT_EQ(1, SoundEngine.ready);
    EXPECT_EQ(2, LiveFakeDevices()) << "the earlier objects were released";
    EXPECT_EQ(1u, Boxes());
}

// [SECTION] The start-up attempt's device step ----------------------------------------------

class StartupDevicesTest : public AudioTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so the values below stand whatever it leaves in these
        // globals, and the attempt begins from an engine that has not started.
        AudioTest::SetUp();
        EngineState = NotStarted;
        KeyHandlerRegistered = 0;
        SimConnectReady = 0;
    }
};

TEST_F(StartupDevicesTest, RunningDevicesStartTheEngineAndPublishTheVoice) {
    StartupAttempt();
    EXPECT_EQ(0, LastSoundResult);
    EXPECT_EQ(Running, EngineState);
    // Comparing the whole list also proves that the variable is written exactly once.
    EXPECT_EQ(std::vector<double>({1.0}), VarWrites("VoiceAvailable"));
    EXPECT_EQ(0u, Boxes());
}

TEST_F(StartupDevicesTest, AVoiceDeviceThatFallsBackPublishesNoVoice) {
    UseFake();
    // The skip lets the primary device's call through. Losing only the voice doesn't stop the
    // engine: it runs and publishes 0.0.
    FailDsCall(DsCall::SetCooperativeLevel, DSERR_PRIOLEVELNEEDED, 1, 1);
    StartupAttempt();
    EXPECT_EQ(Running, EngineState);
    EXPECT_EQ(std::vector<double>({0.0}), VarWrites("VoiceAvailable"));
}

TEST_F(StartupDevicesTest, FailingDevicesKeepTheEngineWaitingForTheNextTick) {
    UseFake();
    FailDsCall(DsCall::CreatePrimaryBuffer, DSERR_ALLOCATED);
    StartupAttempt();
    EXPECT_EQ(DSERR_ALLOCATED, LastSoundResult);
    EXPECT_EQ(NotStarted, EngineState);
    // A failed attempt publishes nothing at all, which differs from the 0.0 written when the
    // engine runs without a voice.
    EXPECT_TRUE(VarWrites("VoiceAvailable").empty());
    EXPECT_EQ(1u, Boxes());
    // One attempt already contains the three tries for the primary buffer, each followed by its
    // wait, but shows a single box at the end.
    EXPECT_EQ(3u, CountSleeps(1000));
}

// [SECTION] The loaded module ------------------------------------------------------------------

// The host replaces the module's own imports, which the module takes by name.
TEST_F(SoundModuleTest, TheHostCanReplaceTheModulesDirectSoundAndWaits) {
    EXPECT_TRUE(UseFakeDirectSound(module.Handle()));
    EXPECT_TRUE(RecordSleeps(module.Handle()));
    // Puts the real DirectSound back in the loaded module, so the replacement doesn't outlast this
    // check.
    UseRealDirectSound(module.Handle());
}
