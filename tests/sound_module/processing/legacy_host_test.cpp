// The sound module in a host of major version 9 (this program's version is
// 9.1.0.30612): SimConnect is never tried, and the host's own GLOBAL.DLL
// tells the time of day and the sound switch.
#include <gtest/gtest.h>

#include <string.h>

#include "activation_context_record.h"
#include "status_fixture.h"

using namespace panelhost;

namespace {

enum { TIME_OF_DAY_AT = 0x115E, SOUND_SWITCH_AT = 0xB20 };

class LegacyHostTest : public StatusTest {
protected:
    void StartLegacy(bool bindSimConnect) {
        ASSERT_NO_FATAL_FAILURE(StartLooping(bindSimConnect));
        ASSERT_EQ(9.0, GetVar("FSVersionMajor")) << "this program must carry version 9";
    }
    void TearDown() override {
        StatusTest::TearDown();
        if (globalData != nullptr) FreeLibrary(globalData);
    }

    // The host's GLOBAL.DLL, loaded as the host loads it, sound switched on.
    void LoadGlobalData() {
        globalData = LoadLibraryA(BinPath("GLOBAL.DLL").c_str());
        ASSERT_NE(nullptr, globalData);
        data = reinterpret_cast<uint8_t*>(GetProcAddress(globalData, "Linkage"));
        ASSERT_NE(nullptr, data);
        memset(data, 0, SOUND_SWITCH_AT + 4);
        SetSoundSwitch(1);
    }
    void SetSoundSwitch(int32_t value) { memcpy(data + SOUND_SWITCH_AT, &value, sizeof(value)); }

    HMODULE globalData = nullptr;
    uint8_t* data = nullptr;
};

}  // namespace

TEST_F(LegacyHostTest, NeverTriesSimConnect) {
    ASSERT_NO_FATAL_FAILURE(LoadGlobalData());
    ASSERT_TRUE(RecordActivationContexts(module.Handle()));
    ASSERT_NO_FATAL_FAILURE(StartLegacy(true));
    Frames(2);
    module.Stop();
    module.Start();
    Frames(3);
    EXPECT_TRUE(Contexts().attempts.empty());
    EXPECT_TRUE(simconnect::Calls().empty());
    EXPECT_FALSE(HasVar("SimConnected"));
    EXPECT_EQ(1, KeyHandlerCount()) << "the sound keys stand in";
}

// The sound switch is the 32-bit value at 0xB20; "FSSoundStatus" is only its
// lowest byte. The switch is read every tick and decides the silencing.
TEST_F(LegacyHostTest, PublishesTheGlobalDataEveryTick) {
    ASSERT_NO_FATAL_FAILURE(LoadGlobalData());
    ASSERT_NO_FATAL_FAILURE(StartLegacy(false));
    struct Case {
        int32_t soundSwitch;
        uint8_t timeOfDay;
        double status;
        std::vector<int64_t> volumes;
    } cases[] = {
        {1, 2, 1, {}},          {0, 3, 0, {Silent}},       {0x100, 1, 0, {ToneVolume}},
        {0x101, 0, 1, {}},      {-1, 255, 255, {}},        {0, 4, 0, {Silent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("switch " + std::to_string(c.soundSwitch));
        ClearRecords();
        SetSoundSwitch(c.soundSwitch);
        data[TIME_OF_DAY_AT] = c.timeOfDay;
        module.Frame();
        EXPECT_EQ(std::vector<double>{static_cast<double>(c.timeOfDay)}, Writes("TimeOfDay"));
        EXPECT_EQ(std::vector<double>{c.status}, Writes("FSSoundStatus"));
        EXPECT_EQ(static_cast<double>(c.soundSwitch), Writes("FSSoundIsOn").back());
        EXPECT_EQ(c.volumes, VolumesSet());
    }
}

// Until the host has loaded GLOBAL.DLL the rest is published as usual; the
// module looks for it again at every tick.
TEST_F(LegacyHostTest, WithoutGlobalDataTheRestIsPublished) {
    ASSERT_NO_FATAL_FAILURE(StartLegacy(false));
    Frames(2);
    EXPECT_FALSE(HasVar("TimeOfDay"));
    EXPECT_FALSE(HasVar("FSSoundStatus"));
    EXPECT_EQ((std::vector<double>{0, 0}), Writes("FSSimIsPaused"));
    EXPECT_EQ((std::vector<double>{1, 1}), Writes("FSSoundIsOn"));

    ASSERT_NO_FATAL_FAILURE(LoadGlobalData());
    SetSoundSwitch(0);
    data[TIME_OF_DAY_AT] = 2;
    ClearRecords();
    module.Frame();
    EXPECT_EQ(std::vector<double>{2}, Writes("TimeOfDay"));
    EXPECT_EQ(std::vector<double>{0}, Writes("FSSoundIsOn"));
    EXPECT_EQ(std::vector<int64_t>{Silent}, VolumesSet());
}

// The key events still stand in for the switch, but each tick's read of the
// host's data has the last word.
TEST_F(LegacyHostTest, TheHostsSwitchOverridesTheKeys) {
    ASSERT_NO_FATAL_FAILURE(LoadGlobalData());
    ASSERT_NO_FATAL_FAILURE(StartLegacy(false));
    RaiseKeyEvent(KEY_SOUND_OFF, 0);
    EXPECT_EQ(std::vector<double>{0}, Writes("FSSoundIsOn"));
    module.Frame();
    EXPECT_EQ((std::vector<double>{0, 1}), Writes("FSSoundIsOn"));
    EXPECT_TRUE(VolumesSet().empty());
}
