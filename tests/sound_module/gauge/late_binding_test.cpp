// The sound module in a host whose major version (HOST_MAJOR: 4, 5 or 6, the
// Prepar3D generations; each program carries its own) the configuration load
// does not bind SimConnect for: the sound keys are registered at the load and
// SimConnect is bound a tick later, and from then on both tell the sound state.
#include <gtest/gtest.h>

#include "status_fixture.h"

using namespace panelhost;

namespace {

size_t ModuleKeyEvents(uint32_t id) {
    size_t count = 0;
    for (const KeyEventRecord& k : KeyEvents()) count += k.id == id ? 1 : 0;
    return count;
}

}  // namespace

TEST_F(StatusTest, KeysAtTheLoadSimConnectATickLater) {
    ASSERT_TRUE(SimConnectAvailable(module.Handle())) << "the module cannot find SimConnect";
    StartGauge(WriteIni(OneToneIni()).c_str());
    ASSERT_EQ(HOST_MAJOR, GetVar("FSVersionMajor")) << "this program must carry version " << HOST_MAJOR;

    module.Frame();
    EXPECT_EQ(1, KeyHandlerCount());
    EXPECT_EQ(1u, ModuleKeyEvents(KEY_SOUND_ON)) << "the load switches the sound on";
    EXPECT_EQ(0u, simconnect::CountCalls("SimConnect_Open"));
    EXPECT_FALSE(HasVar("SimConnected"));

    module.Frame();
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_Open"));
    EXPECT_EQ(5u, simconnect::CountCalls("SimConnect_SubscribeToSystemEvent"));
    EXPECT_EQ(1.0, GetVar("SimConnected"));
    EXPECT_EQ(1, KeyHandlerCount()) << "the keys stay registered";
    EXPECT_EQ(0u, CountCalls(PANELS_LOOKUP_VAR)) << "bound before the first publication";
}

TEST_F(StatusTest, KeysAndSimConnectBothTellTheSoundState) {
    ASSERT_NO_FATAL_FAILURE(StartLooping(true));
    ASSERT_EQ(1.0, GetVar("SimConnected"));
    struct Step {
        const char* what;
        bool byKey;
        bool on;
        std::vector<int64_t> volumes;
    } steps[] = {
        {"key off", true, false, {Silent}},
        {"event on", false, true, {ToneVolume}},
        {"event off", false, false, {Silent}},
        {"key on", true, true, {ToneVolume}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ClearRecords();
        if (s.byKey) RaiseKeyEvent(s.on ? KEY_SOUND_ON : KEY_SOUND_OFF, 0);
        if (!s.byKey) simconnect::SendSystemEvent("Sound", s.on ? 1 : 0);
        module.Frame();
        EXPECT_EQ(s.volumes, VolumesSet());
        EXPECT_EQ(s.on ? 1.0 : 0.0, Writes("FSSoundIsOn").back());
    }

    module.Stop();
    EXPECT_EQ(0, KeyHandlerCount());
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_Close"));
    EXPECT_EQ(0, simconnect::OpenConnectionCount());
}
