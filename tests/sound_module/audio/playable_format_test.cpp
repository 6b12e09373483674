// Formats no DirectSound can play are refused at the buffer step before any
// buffer is created: a rate outside the device's secondary range (Windows'
// 100 to 200000 Hz where the device gives none), and PCM whose channels,
// bits, block align and bytes per second do not agree. Wine would take such
// a buffer and fail later on its mixing thread, where nothing reports it.
#include <gtest/gtest.h>

#include "audio_fixture.h"

using namespace panelhost;

namespace {

using wav::FormatFields;

// A PCM format whose fields agree.
FormatFields Pcm(uint16_t channels, uint32_t rateHz, uint16_t bits) {
    uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    return {WAVE_FORMAT_PCM, channels, rateHz, rateHz * block, block, bits};
}

std::string WaveOf(const FormatFields& f) {
    return wav::Riff("WAVE", wav::Chunk("fmt ", wav::FmtOf(f)) + wav::Chunk("data", wav::Pattern(480)));
}

std::string RefusedBox(const std::string& path) { return DeviceBoxText(DSERR_BADFORMAT, 6) + path; }

}  // namespace

class PlayableFormatTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        UseFake();
        ASSERT_EQ(0, InitSoundDevices());
        ResetFakeDirectSound();
    }
    void TearDown() override {
        ReleaseSoundTable();
        SoundCount = 100;
        AudioTest::TearDown();
    }

    // Loads a file of the format; true when it loaded. A refusal must come
    // with its box and without any buffer asked for.
    bool Loads(const std::string& name, const FormatFields& fields) {
        std::string path = folder.Write(name, WaveOf(fields));
        ClearMessageBoxes();
        ResetFakeDirectSound();
        cSoundBuffer* sound = LoadSound(path.c_str(), 0);
        if (sound != nullptr) {
            EXPECT_EQ(0u, Boxes()) << name;
            ReleaseSound(sound);
            return true;
        }
        EXPECT_EQ(0u, CountDsCalls(DsCall::CreateSecondaryBuffer)) << name << ": refused before any buffer";
        EXPECT_EQ(1u, Boxes()) << name;
        EXPECT_EQ(RefusedBox(path), LastBoxText()) << name;
        EXPECT_EQ(nullptr, SoundEngine.head) << name << ": nothing left behind";
        return false;
    }
};

TEST_F(PlayableFormatTest, ARateOutsideWindowsRangeIsRefusedWhenTheDeviceGivesNone) {
    SoundEngine.deviceCaps[0].dwMinSecondarySampleRate = 0;
    SoundEngine.deviceCaps[0].dwMaxSecondarySampleRate = 0;
    struct Case {
        uint32_t rateHz;
        bool loads;
    } cases[] = {{0, false}, {99, false}, {100, true}, {200000, true}, {200001, false}, {0x00FFFFFF, false},
                 {0xFFFFFFFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rateHz);
        // The fields agree whatever the rate, so only the rate decides.
        FormatFields f = Pcm(1, c.rateHz, 8);
        EXPECT_EQ(c.loads, Loads("rate.wav", f));
    }
}

TEST_F(PlayableFormatTest, TheDevicesOwnSecondaryRangeDecides) {
    SoundEngine.deviceCaps[0].dwMinSecondarySampleRate = 8000;
    SoundEngine.deviceCaps[0].dwMaxSecondarySampleRate = 48000;
    EXPECT_FALSE(Loads("low.wav", Pcm(1, 7999, 16)));
    EXPECT_TRUE(Loads("lowest.wav", Pcm(1, 8000, 16)));
    EXPECT_TRUE(Loads("highest.wav", Pcm(1, 48000, 16)));
    EXPECT_FALSE(Loads("high.wav", Pcm(1, 96000, 16)));
    FormatFields floatHigh = {3, 1, 96000, 384000, 4, 32};
    EXPECT_FALSE(Loads("float_high.wav", floatHigh)) << "the rate rule holds for every format";
}

// One rule each: a PCM file whose fields disagree in one place.
TEST_F(PlayableFormatTest, PcmWhoseSizesDisagreeIsRefused) {
    struct Case {
        const char* rule;
        FormatFields fields;
    } cases[] = {
        {"no channels", {WAVE_FORMAT_PCM, 0, 22050, 44100, 2, 16}},
        {"no bits", {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 0}},
        {"bits not whole bytes", {WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 7}},
        {"bits beyond any sample", {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 65535}},
        {"block align of 0", {WAVE_FORMAT_PCM, 1, 22050, 44100, 0, 16}},
        {"block align not one sample per channel", {WAVE_FORMAT_PCM, 2, 22050, 88200, 2, 16}},
        {"bytes per second not a block per sample", {WAVE_FORMAT_PCM, 2, 22050, 44100, 4, 16}},
        {"65535 channels", {WAVE_FORMAT_PCM, 65535, 22050, 44100, 2, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_FALSE(Loads("pcm.wav", c.fields));
    }
    EXPECT_TRUE(Loads("good.wav", Pcm(2, 22050, 16))) << "the same file with its fields agreeing";
    FormatFields floatOdd = {3, 1, 22050, 1234, 4, 32};
    EXPECT_TRUE(Loads("float.wav", floatOdd)) << "the size rules are PCM's; DirectSound judges other formats";
}

// Through the entry: the load report follows the step's report.
TEST_F(PlayableFormatTest, ARefusedFormatFailsTheEntrysLoadWithTheLoadReport) {
    std::string path = folder.Write("absurd.wav", WaveOf(Pcm(1, 0xFFFFFFFF, 16)));
    cSoundEntry* entry = OneEntry(path, 0);
    ClearMessageBoxes();

    LoadEntrySound(0);
    EXPECT_EQ(nullptr, entry->sound);
    EXPECT_EQ(1, entry->failed);
    EXPECT_EQ(errorFlagValue, GetVar("engine_sound"));
    ASSERT_EQ(2u, Boxes());
    EXPECT_EQ(RefusedBox(path), MessageBoxes()[0].text);
    EXPECT_EQ("LSF - Load Sound File Failed\n" + path, MessageBoxes()[1].text);
    EXPECT_EQ(0u, CountDsCalls(DsCall::CreateSecondaryBuffer));
}

// The files sox makes all reach DirectSound, and those Wine plays still load.
TEST_F(PlayableFormatTest, SoxFilesStillReachDirectSound) {
    struct Case {
        const char* file;
        bool loads;
    } cases[] = {
        {"pcm8.wav", true},         {"pcm16.wav", true},         {"pcm24.wav", true},
        {"float32.wav", true},      {"extensible24.wav", true},  {"extensible_quad.wav", true},
        {"ima_adpcm.wav", false},   {"mulaw.wav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = BinPath("audio_data\\") + c.file;
        ResetFakeDirectSound();
        ClearMessageBoxes();
        cSoundBuffer* sound = LoadSound(path.c_str(), 0);
        EXPECT_EQ(1u, CountDsCalls(DsCall::CreateSecondaryBuffer)) << "the format reached DirectSound";
        EXPECT_EQ(c.loads, sound != nullptr);
        if (sound != nullptr) ReleaseSound(sound);
    }
}
