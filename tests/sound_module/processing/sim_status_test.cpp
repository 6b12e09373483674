// The status variables and the silencing rule as a panel sees them: what the
// module publishes each running tick, and when its sounds go silent and come
// back, following the simulator's sound switch, its pause (from the clock or
// from SimConnect), the flight's start and stop, and the user's mute.
#include <gtest/gtest.h>

#include <math.h>  // NAN

#include <algorithm>  // std::min

#include "status_fixture.h"

using namespace panelhost;

namespace {

// A SimConnect event record as the simulator sends it (dwID 4).
struct EventRecord {
    DWORD size, version, id, group, event, data;
};
static_assert(sizeof(EventRecord) == 24, "the six words the module reads");

}  // namespace

TEST_F(StatusTest, FirstRunningTickRestoresFromUndecidedAndPublishes) {
    std::string ini = WriteIni(OneToneIni());
    ASSERT_TRUE(simconnect::HideSimConnect(module.Handle()));
    StartGauge(ini.c_str());
    module.Frame();
    EXPECT_TRUE(Writes("FSSimIsPaused").empty()) << "the loading tick publishes nothing";
    EXPECT_TRUE(Writes("SoundIsMuted").empty());

    module.Frame();
    EXPECT_EQ(std::vector<double>{0}, Writes("SoundIsMuted"));
    EXPECT_EQ(std::vector<double>{0}, Writes("FSSimIsPaused"));
    ASSERT_FALSE(Writes("FSSoundIsOn").empty());
    EXPECT_EQ(1.0, Writes("FSSoundIsOn").back());

    ClearRecords();
    module.Frame();
    EXPECT_EQ(std::vector<double>{0}, Writes("FSSimIsPaused")) << "published every running tick";
    EXPECT_EQ(std::vector<double>{1}, Writes("FSSoundIsOn"));
    EXPECT_TRUE(Writes("SoundIsMuted").empty()) << "nothing changed";
}

TEST_F(StatusTest, SoundSwitchedOffByKeySilencesAtTheNextTickAndOnRestores) {
    ASSERT_NO_FATAL_FAILURE(StartLooping(false));
    RaiseKeyEvent(KEY_SOUND_OFF, 0);
    EXPECT_EQ(std::vector<double>{0}, Writes("FSSoundIsOn")) << "the key handler writes at once";
    EXPECT_TRUE(VolumesSet().empty());

    module.Frame();
    EXPECT_EQ(std::vector<int64_t>{Silent}, VolumesSet());
    EXPECT_EQ(std::vector<double>{1}, Writes("SoundIsMuted"));

    ClearRecords();
    module.Frame();
    EXPECT_TRUE(VolumesSet().empty()) << "already silent";
    EXPECT_TRUE(Writes("SoundIsMuted").empty());

    RaiseKeyEvent(KEY_SOUND_ON, 0);
    module.Frame();
    EXPECT_EQ(std::vector<int64_t>{ToneVolume}, VolumesSet()) << "the sound's own volume back";
    EXPECT_EQ(std::vector<double>{0}, Writes("SoundIsMuted"));
}

// The "Sound" event's data counts by its lowest bit only; the tick that
// follows the event silences or restores.
TEST_F(StatusTest, SoundEventsSwitchByTheirLowestBit) {
    ASSERT_NO_FATAL_FAILURE(StartLooping(true));
    struct Case {
        DWORD data;
        double soundOn;
        std::vector<int64_t> volumes;
    } cases[] = {
        {2, 0, {Silent}}, {3, 1, {ToneVolume}}, {0, 0, {Silent}}, {1, 1, {ToneVolume}}, {0xFFFFFFFF, 1, {}},
    };
    for (const Case& c : cases) {
        ClearRecords();
        simconnect::SendSystemEvent("Sound", c.data);
        module.Frame();
        EXPECT_EQ(std::vector<double>{c.soundOn}, Writes("FSSoundIsOn")) << "data " << c.data;
        EXPECT_EQ(c.volumes, VolumesSet()) << "data " << c.data;
    }
}

// Without SimConnect a simulation clock that stands still is a pause: the
// clock stops in the first frame paused, whose tick finds the same time again
// and silences (as a tick that hears "Pause" does), published a tick later.
TEST_F(StatusTest, WithoutSimConnectAStillClockIsAPause) {
    ASSERT_NO_FATAL_FAILURE(StartLooping(false));
    SetSimPaused(true);
    module.Frame();  // the same time as the previous tick
    EXPECT_EQ(std::vector<int64_t>{Silent}, VolumesSet());
    EXPECT_EQ(std::vector<double>{1}, Writes("SoundIsMuted"));
    EXPECT_EQ((std::vector<double>{0}), Writes("FSSimIsPaused"));

    module.Frame();
    EXPECT_EQ((std::vector<double>{0, 1}), Writes("FSSimIsPaused"));
    EXPECT_EQ(std::vector<int64_t>{Silent}, VolumesSet()) << "silenced once";

    SetSimPaused(false);
    module.Frame();  // the clock moves before this frame's update
    EXPECT_EQ((std::vector<int64_t>{Silent, ToneVolume}), VolumesSet());
    module.Frame();
    EXPECT_EQ(0.0, Writes("FSSimIsPaused").back());
    EXPECT_GT(CountCalls(PANELS_LOOKUP_VAR), 0u);
}

// Gauge code initialises a token-variable record once before its first
// look-up; a stop resets the module, and the next start initialises again.
TEST_F(StatusTest, TimeVariableIsInitialisedBeforeItsFirstLookUp) {
    std::string ini = WriteIni(OneToneIni());
    ASSERT_TRUE(simconnect::HideSimConnect(module.Handle()));
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ClearCalls();
        StartGauge(ini.c_str());
        for (int i = 0; i < 4; ++i) module.Frame();
        size_t firstInit = Calls().size(), firstLookup = Calls().size(), inits = 0;
        for (size_t i = 0; i < Calls().size(); ++i) {
            const CallRecord& call = Calls()[i];
            if (call.entry == PANELS_INITIALIZE_VAR) {
                EXPECT_EQ("604", call.text);
                firstInit = std::min(firstInit, i);
                ++inits;
            }
            if (call.entry == PANELS_LOOKUP_VAR) firstLookup = std::min(firstLookup, i);
        }
        EXPECT_EQ(1u, inits);
        ASSERT_LT(firstLookup, Calls().size()) << "the clock was read";
        EXPECT_LT(firstInit, firstLookup);
        EXPECT_GE(CountCalls(PANELS_LOOKUP_VAR), 2u);
        EXPECT_EQ(0u, UninitialisedLookups());
        module.Stop();
    }
}

TEST_F(StatusTest, WithSimConnectThePauseComesOnlyFromPauseEvents) {
    ASSERT_NO_FATAL_FAILURE(StartLooping(true));
    SetSimPaused(true);
    Frames(3);
    EXPECT_TRUE(VolumesSet().empty()) << "the still clock means nothing here";
    EXPECT_EQ((std::vector<double>{0, 0, 0}), Writes("FSSimIsPaused"));

    simconnect::SendSystemEvent("Pause", 1);
    module.Frame();
    EXPECT_EQ(std::vector<int64_t>{Silent}, VolumesSet()) << "silenced at the tick after the event";
    EXPECT_EQ(1.0, Writes("FSSimIsPaused").back());

    SetSimPaused(false);
    module.Frame();
    EXPECT_EQ(std::vector<int64_t>{Silent}, VolumesSet()) << "a moving clock does not end it";

    simconnect::SendSystemEvent("Pause", 0);
    module.Frame();
    EXPECT_EQ((std::vector<int64_t>{Silent, ToneVolume}), VolumesSet());
    EXPECT_EQ(0.0, Writes("FSSimIsPaused").back());
    EXPECT_EQ(0u, CountCalls(PANELS_LOOKUP_VAR)) << "the time variable is not looked up";
}

TEST_F(StatusTest, SimStopSilencesEvenWhenAlreadySilent) {
    ASSERT_NO_FATAL_FAILURE(StartLooping(true));
    SetVar("KVZGlobals", 2);  // the user's mute
    module.Frame();
    ASSERT_EQ(std::vector<int64_t>{Silent}, VolumesSet());
    ASSERT_EQ(1.0, GetVar("UserMutedSounds"));

    ClearRecords();
    simconnect::SendSystemEvent("SimStop", 0);
    simconnect::DeliverMessages();
    EXPECT_EQ(std::vector<int64_t>{Silent}, VolumesSet());
    EXPECT_EQ(std::vector<double>{1}, Writes("SoundIsMuted"));
}

// "SimStart" gives the sounds back only when nothing else wants them silent.
enum class Holder { Nothing, UserMute, SoundOff };
struct SimStartCase {
    const char* name;
    Holder holder;
    std::vector<int64_t> volumes;  // set by the stop and the start
};

void PrintTo(const SimStartCase& c, std::ostream* os) { *os << c.name; }

class SimStartTest : public StatusTest, public ::testing::WithParamInterface<SimStartCase> {};

TEST_P(SimStartTest, RestoresOnlyWhenNothingWantsSilence) {
    const SimStartCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartLooping(true));
    if (c.holder == Holder::UserMute) SetVar("KVZGlobals", 2);
    if (c.holder == Holder::SoundOff) simconnect::SendSystemEvent("Sound", 0);
    module.Frame();
    // The stop and the start arrive together, between two ticks.
    simconnect::SendSystemEvent("SimStop", 0);
    simconnect::SendSystemEvent("SimStart", 0);
    ClearRecords();
    simconnect::DeliverMessages();
    EXPECT_EQ(c.volumes, VolumesSet());
    module.Frame();
    EXPECT_EQ(c.holder == Holder::Nothing ? 0.0 : 1.0, GetVar("SoundIsMuted"));
}

INSTANTIATE_TEST_SUITE_P(Holders, SimStartTest,
                         ::testing::Values(SimStartCase{"nothing", Holder::Nothing, {Silent, ToneVolume}},
                                           SimStartCase{"user_mute", Holder::UserMute, {Silent}},
                                           SimStartCase{"sound_off", Holder::SoundOff, {Silent}}),
                         [](const ::testing::TestParamInfo<SimStartCase>& info) { return info.param.name; });

TEST_F(StatusTest, ViewEventsArePublishedAndShownOnlyWhenAsked) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    struct Case {
        double messages;
        DWORD data;
        const char* box;  // null: none
    } cases[] = {
        {0, 7, nullptr},
        {-1, 7, nullptr},
        {NAN, 7, nullptr},
        {1, 7, "View Status: 7"},
        {2, 123456, "View Status: 123456"},
        {1, 0xFFFFFFFF, "View Status: -1"},
        {0.5, 0x80000000, "View Status: -2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("data " + std::to_string(c.data));
        SetVar("ViewSystemMessages", c.messages);
        ClearMessageBoxes();
        simconnect::SendSystemEvent("View", c.data);
        simconnect::DeliverMessages();
        EXPECT_EQ(static_cast<double>(c.data), GetVar("ViewSystemStatus"));
        if (c.box == nullptr) {
            EXPECT_TRUE(MessageBoxes().empty());
            continue;
        }
        ASSERT_EQ(1u, MessageBoxes().size());
        EXPECT_EQ(c.box, MessageBoxes()[0].text);
        EXPECT_EQ("kvz_fsx_xml_sound", MessageBoxes()[0].caption);
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), MessageBoxes()[0].flags);
    }
}

// A message whose size ends before the fields read is ignored, even when the
// bytes behind it would make a valid event.
TEST_F(StatusTest, MessagesShorterThanTheirFieldsAreIgnored) {
    ASSERT_NO_FATAL_FAILURE(StartLooping(true));
    EventRecord pause = {24, 4, SIMCONNECT_RECV_ID_EVENT, 0xFFFFFFFF, 1, 1};
    for (DWORD sizeBytes : {0u, 8u, 12u, 20u, 23u}) {
        simconnect::QueueMessage(&pause, sizeof(pause), sizeBytes);
        module.Frame();
        EXPECT_EQ(0.0, Writes("FSSimIsPaused").back()) << sizeBytes << " bytes";
    }
    EXPECT_TRUE(VolumesSet().empty());

    simconnect::QueueMessage(&pause, sizeof(pause));
    module.Frame();
    EXPECT_EQ(1.0, Writes("FSSimIsPaused").back()) << "the whole record is an event";
    EXPECT_EQ(std::vector<int64_t>{Silent}, VolumesSet());
}
