// The global command variable: 1 stops every sound, 2 mutes them all and 3
// gives them their volumes back; any other value stays and does nothing. A
// mute of the panel's outlasts the simulator's sound switch and holds against
// volumes the panel keeps setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_sdk/key_events.h"
#include "running_sound_fixture.h"

using namespace panelhost;

namespace {

using Args = std::vector<int64_t>;
using Values = std::vector<double>;

const char Global[] = "KVZGlobals";

Args Sorted(Args args) {
    std::sort(args.begin(), args.end());
    return args;
}

}  // namespace

class SoundGlobalTest : public RunningSoundTest {
protected:
    // Sound 0 looping at -1500, sound 1 playing once at full volume, sound 2
    // never loaded; sound 0 has a volume variable.
    void StartPlaying() {
        WriteTone("a.wav", 5.0);
        WriteTone("b.wav", 5.0);
        WriteTone("c.wav", 5.0);
        ASSERT_TRUE(UseFakeDirectSound(module.Handle()));
        StartRunning(
            "[Config]\nMaxSounds=3\n[Sounds]\nSound00=a.wav,-1500\nSound01=b.wav\nSound02=c.wav\n"
            "[Volume_Variables]\nLvar00=a_volume\n");
        SetVar(ControlOf(0), 2);
        SetVar(ControlOf(1), 1);
        ASSERT_EQ(2u, CountOf(Frame(), DsCall::Play));
        ClearVarWrites();
    }

    std::vector<DsCallRecord> Global(double value) {
        SetVar(::Global, value);
        ClearVarWrites();
        return Frame();
    }
};

TEST_F(SoundGlobalTest, OneStopsEverySoundAndResetsTheVariables) {
    StartPlaying();
    std::vector<DsCallRecord> calls = Global(1);
    EXPECT_EQ(2u, CountOf(calls, DsCall::Stop));
    EXPECT_EQ(Args({0, 0}), ArgsOf(calls, DsCall::SetCurrentPosition));
    EXPECT_EQ(Values{0}, VarWrites(ControlOf(0)));
    EXPECT_EQ(Values{0}, VarWrites(ControlOf(1)));
    EXPECT_EQ(Values{}, VarWrites(ControlOf(2)));
    EXPECT_EQ(Values{0}, VarWrites(::Global));
    EXPECT_EQ(0u, CountOf(Frame(), DsCall::Play)) << "a stopped sound started again";
}

TEST_F(SoundGlobalTest, OtherValuesStayAndDoNothing) {
    StartPlaying();
    for (double value : {1.5, 0.5, 4.0, -1.0, 2.5}) {
        SCOPED_TRACE(value);
        std::vector<DsCallRecord> calls = Global(value);
        EXPECT_EQ(0u, CountOf(calls, DsCall::Stop));
        EXPECT_EQ(0u, CountOf(calls, DsCall::SetVolume));
        EXPECT_EQ(Values{}, VarWrites(::Global));
        EXPECT_EQ(value, GetVar(::Global));
        EXPECT_EQ(Values{}, VarWrites("UserMutedSounds"));
    }
}

TEST_F(SoundGlobalTest, TwoMutesEverySoundAndThreeGivesTheirVolumesBack) {
    StartPlaying();
    std::vector<DsCallRecord> calls = Global(2);
    EXPECT_EQ(Args({-10000, -10000}), ArgsOf(calls, DsCall::SetVolume));
    EXPECT_EQ(Values{0}, VarWrites(::Global));
    EXPECT_EQ(Values{1}, VarWrites("SoundIsMuted"));
    EXPECT_EQ(Values{1}, VarWrites("UserMutedSounds"));
    EXPECT_EQ(0u, CountOf(Frame(), DsCall::SetVolume));

    calls = Global(3);
    EXPECT_EQ(Args({-1500, 0}), Sorted(ArgsOf(calls, DsCall::SetVolume)));
    EXPECT_EQ(Values{0}, VarWrites(::Global));
    EXPECT_EQ(Values{0}, VarWrites("SoundIsMuted"));
    EXPECT_EQ(Values{0}, VarWrites("UserMutedSounds"));
}

// The simulator's sound switched off and on again while the panel's mute is
// in force: the sounds stay silent until the panel writes 3.
TEST_F(SoundGlobalTest, AMuteOutlastsTheSoundSwitchUntilThree) {
    StartPlaying();
    Global(2);
    RaiseKeyEvent(KEY_SOUND_OFF, 0);
    Args volumes;
    for (int frame = 0; frame < 3; ++frame) {
        for (int64_t v : ArgsOf(Frame(), DsCall::SetVolume)) volumes.push_back(v);
    }
    RaiseKeyEvent(KEY_SOUND_ON, 0);
    for (int frame = 0; frame < 5; ++frame) {
        for (int64_t v : ArgsOf(Frame(), DsCall::SetVolume)) volumes.push_back(v);
    }
    EXPECT_EQ(1, GetVar("SoundIsMuted"));
    EXPECT_EQ(1, GetVar("FSSoundIsOn"));
    for (int64_t v : volumes) EXPECT_EQ(-10000, v);

    EXPECT_EQ(Args({-1500, 0}), Sorted(ArgsOf(Global(3), DsCall::SetVolume)));
    EXPECT_EQ(0, GetVar("SoundIsMuted"));
}

// Volumes the panel sets while muted (a volume variable, commands 3 and 7)
// keep the sounds silent and are what the unmute brings back; a sound loaded
// while muted is silent too.
TEST_F(SoundGlobalTest, VolumesSetWhileMutedStaySilentUntilTheUnmute) {
    StartPlaying();
    Global(2);
    SetVar("a_volume", -700);
    SetVar("kvz_xml_sound_volume_in", -2500);
    SetVar(ControlOf(1), 3);
    std::vector<DsCallRecord> calls = Frame();
    EXPECT_EQ(Args({-10000, -10000}), ArgsOf(calls, DsCall::SetVolume));
    EXPECT_EQ(Values{1}, VarWrites(ControlOf(1)));

    SetVar(ControlOf(2), 7);
    calls = Frame();
    EXPECT_EQ(1u, CountOf(calls, DsCall::Play));
    for (int64_t v : ArgsOf(calls, DsCall::SetVolume)) EXPECT_EQ(-10000, v);
    EXPECT_FALSE(ArgsOf(calls, DsCall::SetVolume).empty());

    EXPECT_EQ(Args({-2500, -2500, -700}), Sorted(ArgsOf(Global(3), DsCall::SetVolume)));
}
