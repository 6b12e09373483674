// A sound's continuous variables (playback rate, pan, volume) followed at
// every frame by the real module: DirectSound is called only when a value
// changes, and the volume is left alone while the simulator's sound is off or
// the simulation is paused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host_sdk/key_events.h"
#include "running_sound_fixture.h"

using namespace panelhost;

namespace {

const char Rate[] = "engine_rate";
const char Pan[] = "engine_pan";
const char Volume[] = "engine_volume";

using Args = std::vector<int64_t>;

const int64_t PlayingLooped = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;

}  // namespace

class SoundContinuousTest : public RunningSoundTest {
protected:
    // Sound 0 with all three variables, looping; the host's DirectSound.
    void StartLooping() {
        WriteTone("engine.wav", 5.0);
        ASSERT_TRUE(UseFakeDirectSound(module.Handle()));
        StartRunning(
            "[Config]\nMaxSounds=1\n[Sounds]\nSound00=engine.wav\n"
            "[Volume_Variables]\nLvar00=engine_volume\n"
            "[Pan_Variables]\nLvar00=engine_pan\n"
            "[Frequency_Variables]\nLvar00=engine_rate\n");
        SetVar(ControlOf(0), 2);
        ASSERT_EQ(1u, CountOf(Frame(), DsCall::Play));
    }

    // The setter calls a frame made, by kind.
    static Args Sets(const std::vector<DsCallRecord>& calls, DsCall call) { return ArgsOf(calls, call); }
};

TEST_F(SoundContinuousTest, EachVariableCallsDirectSoundOnlyWhenItsValueChanges) {
    StartLooping();
    EXPECT_EQ(22050, GetVar(Rate)) << "the load did not publish the file's own rate";
    struct Case {
        const char* variable;
        double value;
        DsCall call;
        Args applied;
        int oldVolumeControl;
    } cases[] = {
        {Rate, 44100, DsCall::SetFrequency, {44100}, 0},
        {Rate, 44100.9, DsCall::SetFrequency, {}, 0},
        {Rate, 1, DsCall::SetFrequency, {100}, 0},          // the device's lowest rate
        {Rate, 300000, DsCall::SetFrequency, {200000}, 0},  // and its highest
        {Rate, 0, DsCall::SetFrequency, {0}, 0},            // the file's own
        {Pan, 2500, DsCall::SetPan, {2500}, 0},
        {Pan, 20000, DsCall::SetPan, {10000}, 0},
        {Pan, 20000.5, DsCall::SetPan, {}, 0},
        {Pan, 10000, DsCall::SetPan, {10000}, 0},  // differs from the 20000 asked for
        {Volume, -1500, DsCall::SetVolume, {-1500}, 0},
        {Volume, 500, DsCall::SetVolume, {0}, 0},
        {Volume, 500.5, DsCall::SetVolume, {}, 0},
        {Volume, 0, DsCall::SetVolume, {0}, 0},
        {Volume, 50, DsCall::SetVolume, {-5000}, 1},
        {Volume, 50.9, DsCall::SetVolume, {}, 1},
        {Volume, 120, DsCall::SetVolume, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " " + std::to_string(c.value));
        SetVar("Old Volume Control", c.oldVolumeControl);
        SetVar(c.variable, c.value);
        std::vector<DsCallRecord> calls = Frame();
        EXPECT_EQ(c.applied, Sets(calls, c.call));
        EXPECT_EQ(1 + c.applied.size(), calls.size()) << "other calls than the loop's status";
    }
}

// A steady frame of a running loop asks for its status and nothing else.
TEST_F(SoundContinuousTest, SteadyVariablesCauseNoDirectSoundCalls) {
    StartLooping();
    SetVar(Rate, 30000);
    SetVar(Pan, -3000);
    SetVar(Volume, -800);
    std::vector<DsCallRecord> calls = Frame();
    ASSERT_EQ(Args{30000}, Sets(calls, DsCall::SetFrequency));
    ASSERT_EQ(Args{-3000}, Sets(calls, DsCall::SetPan));
    ASSERT_EQ(Args{-800}, Sets(calls, DsCall::SetVolume));
    for (int frame = 0; frame < 20; ++frame) {
        calls = WaitingFrame();
        ASSERT_EQ(1u, calls.size()) << "frame " << frame;
        EXPECT_EQ(DsCall::GetStatus, calls[0].call);
        EXPECT_EQ(PlayingLooped, calls[0].argument);
    }
}

// The continuous pan follows the commands, so a 5 whose pan differs from the
// variable is overridden in the same frame.
TEST_F(SoundContinuousTest, ThePanVariableOverridesACommandsPanInTheSameFrame) {
    StartLooping();
    SetVar(Pan, -2000);
    Frame();
    SetVar("kvz_xml_sound_pan_in", 3000);
    SetVar(ControlOf(0), 5);
    EXPECT_EQ((Args{3000, -2000}), Sets(Frame(), DsCall::SetPan));
    EXPECT_EQ(2, GetVar(ControlOf(0)));
}

// While the simulator's sound is off (its key event, with SimConnect absent)
// or the simulation is paused (the clock stands still), the volume variable
// is not followed; pan still is. Once sound and clock are back, the sound
// takes the variable's latest volume.
TEST_F(SoundContinuousTest, TheVolumeIsNotFollowedWhileTheSoundIsOffOrPaused) {
    struct Case {
        const char* name;
        std::function<void()> silence;
        std::function<void()> restore;
    } cases[] = {
        {"sound off", [] { RaiseKeyEvent(KEY_SOUND_OFF, 0); }, [] { RaiseKeyEvent(KEY_SOUND_ON, 0); }},
        {"paused", [] { SetSimPaused(true); }, [] { SetSimPaused(false); }},
    };
    StartLooping();
    ASSERT_EQ(1, KeyHandlerCount()) << "no key-event handler without SimConnect";
    double volume = -1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetVar(Volume, volume);
        ASSERT_EQ(Args{static_cast<int64_t>(volume)}, Sets(Frame(), DsCall::SetVolume));

        c.silence();
        Args silenced;
        for (int frame = 0; frame < 5 && GetVar("SoundIsMuted") != 1; ++frame) {
            for (int64_t v : Sets(Frame(), DsCall::SetVolume)) silenced.push_back(v);
        }
        ASSERT_EQ(1, GetVar("SoundIsMuted")) << "the module did not notice";
        EXPECT_EQ(Args{-10000}, silenced);

        SetVar(Volume, volume - 2000);
        SetVar(Pan, volume);
        for (int frame = 0; frame < 3; ++frame) {
            std::vector<DsCallRecord> calls = Frame();
            EXPECT_EQ(Args{}, Sets(calls, DsCall::SetVolume)) << "frame " << frame;
            EXPECT_EQ(frame == 0 ? Args{static_cast<int64_t>(volume)} : Args{}, Sets(calls, DsCall::SetPan));
        }

        c.restore();
        Args restored;
        for (int frame = 0; frame < 5; ++frame) {
            for (int64_t v : Sets(Frame(), DsCall::SetVolume)) restored.push_back(v);
        }
        EXPECT_EQ(0, GetVar("SoundIsMuted"));
        ASSERT_FALSE(restored.empty());
        EXPECT_EQ(static_cast<int64_t>(volume - 2000), restored.back()) << "the latest volume was not taken";
        volume -= 3000;
    }
}
