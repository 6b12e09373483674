// SimConnect bound at run time, in a host of the current version (10), the
// same on both widths once the module has found SimConnect.dll: the binding's
// calls, the key events that stand in when SimConnect is missing or refuses,
// and the link's end at stop. How each width finds the library is tested in
// simconnect_manifest_test (32-bit) and simconnect_folder_test (64-bit).
#include <gtest/gtest.h>

#include "activation_context_record.h"
#include "status_fixture.h"

using namespace panelhost;

namespace {

std::vector<std::string> Functions() {
    std::vector<std::string> names;
    for (const simconnect::Call& c : simconnect::Calls()) names.push_back(c.function);
    return names;
}

std::vector<std::string> ArgsOf(const char* function) {
    std::vector<std::string> args;
    for (const simconnect::Call& c : simconnect::CallsOf(function)) args.push_back(c.args);
    return args;
}

size_t ModuleKeyEvents(uint32_t id) {
    size_t count = 0;
    for (const KeyEventRecord& k : KeyEvents()) count += k.id == id ? 1 : 0;
    return count;
}

bool AllEqual(const std::vector<double>& values, double v) {
    for (double x : values) {
        if (x != v) return false;
    }
    return !values.empty();
}

}  // namespace

TEST_F(StatusTest, OpensAndSubscribesOnceAtTheConfigurationLoad) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    std::string path = ModuleFilePath(module.Handle());

    EXPECT_EQ((std::vector<std::string>{"SimConnect_Open", "SimConnect_CallDispatch",
                                        "SimConnect_SubscribeToSystemEvent", "SimConnect_SubscribeToSystemEvent",
                                        "SimConnect_SubscribeToSystemEvent", "SimConnect_SubscribeToSystemEvent",
                                        "SimConnect_SubscribeToSystemEvent"}),
              Functions())
        << "opened once, at the configuration load";
    EXPECT_EQ(std::vector<std::string>{"\"" + path + "\", 0, 0, 0, -1"}, ArgsOf("SimConnect_Open"));
    EXPECT_EQ((std::vector<std::string>{"1, \"Pause\"", "0, \"Sound\"", "2, \"View\"", "4, \"SimStart\"",
                                        "5, \"SimStop\""}),
              ArgsOf("SimConnect_SubscribeToSystemEvent"));
    std::vector<simconnect::Call> dispatch = simconnect::CallsOf("SimConnect_CallDispatch");
    ASSERT_EQ(1u, dispatch.size());
    EXPECT_EQ(", 0", dispatch[0].args.substr(dispatch[0].args.size() - 3)) << "no context";
    ASSERT_EQ(1u, simconnect::Connections().size());
    EXPECT_TRUE(simconnect::Connections()[0].open);
    EXPECT_TRUE(simconnect::Connections()[0].dispatchRegistered);

    EXPECT_TRUE(AllEqual(Writes("SimConnected"), 1)) << "written at the load and the start-up";
    EXPECT_EQ(0, KeyHandlerCount()) << "no stand-in needed";
    EXPECT_EQ(0u, ModuleKeyEvents(KEY_SOUND_ON));
    EXPECT_TRUE(LibraryLoaded("SimConnect.dll"));
    EXPECT_TRUE(Warnings().empty());
}

// Without SimConnect nothing of it is called, and the simulator's sound key
// events tell the sound state at once.
TEST_F(StatusTest, WithoutSimConnectTheSoundKeysStandIn) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    EXPECT_TRUE(simconnect::Calls().empty());
    EXPECT_TRUE(AllEqual(Writes("SimConnected"), 0));
    EXPECT_EQ(1, KeyHandlerCount());
    EXPECT_EQ(2u, ModuleKeyEvents(KEY_SOUND_ON)) << "sound on, at the load and at the start-up";

    struct Case {
        uint32_t key;
        uint32_t value;
        std::vector<double> written;
    } cases[] = {
        {KEY_SOUND_TOGGLE, 0, {0}}, {KEY_SOUND_SET, 5, {5}}, {KEY_SOUND_TOGGLE, 0, {-4}}, {KEY_SOUND_ON, 0, {1}},
        {KEY_SOUND_OFF, 0, {0}},    {0x10011, 1, {}},       {KEY_SOUND_SET, 0xFFFFFFFF, {-1}},
    };
    for (const Case& c : cases) {
        ClearVarWrites();
        RaiseKeyEvent(c.key, c.value);
        EXPECT_EQ(c.written, Writes("FSSoundIsOn")) << std::hex << c.key << " " << c.value;
    }
    ClearVarWrites();
    module.Frame();
    EXPECT_EQ(std::vector<double>{-1}, Writes("FSSoundIsOn")) << "the tick publishes what the keys left";
}

// A connection that opens but then refuses the dispatch or a subscription is
// closed again; every attempt that fails leaves nothing open or loaded, and
// the key events stand in.
struct RefusalCase {
    const char* function;
    size_t opens;        // attempts: the configuration load and the start-up
    size_t closes;       // connections that opened and were closed again
    size_t subscribes;   // the first refusal ends each attempt's subscriptions
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.function << " refused"; }

class RefusedLinkTest : public StatusTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedLinkTest, FallsBackAndKeepsNothing) {
    const RefusalCase& c = GetParam();
    simconnect::FailCall(c.function, E_FAIL);
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(c.opens, simconnect::CountCalls("SimConnect_Open"));
    EXPECT_EQ(c.closes, simconnect::CountCalls("SimConnect_Close"));
    EXPECT_EQ(c.subscribes, simconnect::CountCalls("SimConnect_SubscribeToSystemEvent"));
    EXPECT_EQ(0, simconnect::OpenConnectionCount());
    EXPECT_FALSE(LibraryLoaded("SimConnect.dll"));
    EXPECT_TRUE(AllEqual(Writes("SimConnected"), 0));
    EXPECT_EQ(1, KeyHandlerCount());
    EXPECT_TRUE(Warnings().empty()) << "no message for a missing SimConnect";

    RaiseKeyEvent(KEY_SOUND_OFF, 0);
    EXPECT_EQ(0.0, GetVar("FSSoundIsOn"));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RefusedLinkTest,
    ::testing::Values(RefusalCase{"SimConnect_Open", 2, 0, 0}, RefusalCase{"SimConnect_CallDispatch", 2, 2, 0},
                      RefusalCase{"SimConnect_SubscribeToSystemEvent", 2, 2, 2}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.function).substr(11); });

// A refusal at the configuration load leaves a clean start for the start-up
// attempt a tick later; the key handler registered meanwhile stays, and both
// sources then feed the sound state.
TEST_F(StatusTest, LinkRefusedAtTheLoadOpensAtTheStartUp) {
    simconnect::FailCall("SimConnect_SubscribeToSystemEvent", E_FAIL, 1);
    ASSERT_NO_FATAL_FAILURE(StartLooping(true));
    std::vector<simconnect::ConnectionInfo> connections = simconnect::Connections();
    ASSERT_EQ(2u, connections.size());
    EXPECT_FALSE(connections[0].open);
    EXPECT_TRUE(connections[1].open);
    EXPECT_EQ(1.0, GetVar("SimConnected"));
    EXPECT_EQ(1, KeyHandlerCount());

    RaiseKeyEvent(KEY_SOUND_OFF, 0);
    module.Frame();
    EXPECT_EQ(std::vector<int64_t>{Silent}, VolumesSet());
    simconnect::SendSystemEvent("Sound", 1);
    module.Frame();
    EXPECT_EQ((std::vector<int64_t>{Silent, ToneVolume}), VolumesSet());
}

TEST_F(StatusTest, StopClosesTheLinkAndStartOpensANewOne) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    uintptr_t first = simconnect::Connections()[0].handle;
    simconnect::ClearCalls();
    module.Stop();
    std::vector<simconnect::Call> closes = simconnect::CallsOf("SimConnect_Close");
    ASSERT_EQ(1u, closes.size());
    EXPECT_EQ(first, closes[0].connection);
    EXPECT_EQ(0, simconnect::OpenConnectionCount());
    EXPECT_FALSE(LibraryLoaded("SimConnect.dll"));

    module.Start();
    Frames(2);
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_Open"));
    ASSERT_EQ(2u, simconnect::Connections().size());
    EXPECT_TRUE(simconnect::Connections()[1].open);
    EXPECT_EQ(1.0, GetVar("SimConnected"));
    simconnect::SendSystemEvent("Pause", 1);
    module.Frame();
    EXPECT_EQ(1.0, GetVar("FSSimIsPaused")) << "events reach the new link";
}

TEST_F(StatusTest, StopUnregistersTheKeyHandlerAndStartRegistersItAgain) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    ASSERT_EQ(1, KeyHandlerCount());
    module.Stop();
    EXPECT_EQ(0, KeyHandlerCount());
    ClearVarWrites();
    RaiseKeyEvent(KEY_SOUND_OFF, 0);
    EXPECT_TRUE(Writes("FSSoundIsOn").empty()) << "nobody listens";

    module.Start();
    Frames(2);
    EXPECT_EQ(1, KeyHandlerCount());
    EXPECT_EQ(1.0, GetVar("FSSoundIsOn")) << "the start triggers sound on again";
}
