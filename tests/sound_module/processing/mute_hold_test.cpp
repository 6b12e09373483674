// While the module has silenced every sound (the panel's mute, the
// simulator's sound off or pause), volume requests are remembered, not heard:
// neither a sound's volume variable nor a volume command makes it audible,
// and the output comes back at the latest level asked for.
#include <gtest/gtest.h>

#include "status_fixture.h"

using namespace panelhost;

namespace {

const char* ToneWithVolumeVariable() {
    return "[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav,-600\n[LVars]\nLvar00=tone_control\n"
           "[Volume_Variables]\nLvar00=tone_volume\n";
}

}  // namespace

class MuteHoldTest : public StatusTest {
protected:
    void StartLoopingWithVolumeVariable() {
        StartRunning(ToneWithVolumeVariable());
        SetVar("tone_control", 2);
        module.Frame();
        ASSERT_EQ(1u, CountDsCalls(DsCall::Play));
        ClearRecords();
    }
};

TEST_F(MuteHoldTest, TheVolumeVariableDoesNotUndoThePanelsMute) {
    StartLoopingWithVolumeVariable();
    SetVar("KVZGlobals", 2);
    module.Frame();
    EXPECT_EQ((std::vector<int64_t>{Silent}), VolumesSet());

    SetVar("tone_volume", -1500);
    module.Frame();
    EXPECT_EQ((std::vector<int64_t>{Silent, Silent}), VolumesSet()) << "followed, but silent";
    module.Frame();
    EXPECT_EQ(2u, VolumesSet().size()) << "steady: no more calls";

    SetVar("KVZGlobals", 3);
    module.Frame();
    EXPECT_EQ((std::vector<int64_t>{Silent, Silent, -1500}), VolumesSet()) << "back at the level asked for";
}

TEST_F(MuteHoldTest, AVolumeCommandWhilePausedStaysSilentUntilTheSimulationRuns) {
    ASSERT_NO_FATAL_FAILURE(StartLooping(false));
    SetSimPaused(true);
    module.Frame();
    module.Frame();
    ASSERT_EQ((std::vector<int64_t>{Silent}), VolumesSet()) << "the still clock silenced the output";

    SetVar("kvz_xml_sound_volume_in", -2000);
    SetVar("tone_control", 3);
    module.Frame();
    EXPECT_EQ((std::vector<int64_t>{Silent, Silent}), VolumesSet());
    EXPECT_EQ(2.0, GetVar("tone_control")) << "the command ran: the loop's play state";

    SetSimPaused(false);
    module.Frame();  // the clock moves before this frame's update
    EXPECT_EQ((std::vector<int64_t>{Silent, Silent, -2000}), VolumesSet());
}
