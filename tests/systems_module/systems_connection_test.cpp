// Tarnwing's SimConnect connection against the simulated aircraft: the set-up
// on the open message, the battery top-up, the held-back engine auto-start,
// and the messages it ignores.
#include <gtest/gtest.h>

#include <math.h>

#include "systems_module_fixture.h"

using namespace panelhost;
using namespace systems_test;

namespace {

// These are the auto-start set-up calls in the order the module makes them. Each name pairs by
// index with its arguments in the next array, so the two must be changed together.
const char* const MapAutoStartCalls[] = {
    "SimConnect_MapClientEventToSimEvent", "SimConnect_AddClientEventToNotificationGroup",
    "SimConnect_SetNotificationGroupPriority", "SimConnect_MapInputEventToClientEvent",
    "SimConnect_SetInputGroupPriority", "SimConnect_SetInputGroupState",
};
// The connection handle is left out of these texts. The final 1 of the second entry marks the
// event as maskable, which, with the group's priority, lets the module hold the auto-start back.
const char* const MapAutoStartArgs[] = {
    "0, \"ENGINE_AUTO_START\"", "0, 0, 1", "0, 10000000", "1, \"\", 0, 0, 4294967295, 0, 0", "1, 10000000", "1, 1",
};
// Type 4 is a 64-bit float, which is why a battery reading or a top-up carries 8 bytes of data.
const char* const DefinitionArgs = "0, \"ELECTRICAL BATTERY VOLTAGE\", \"Volts\", 4, 0, 4294967295";
// Period 3 asks for the value on each simulation frame, and the flag 1 after it limits that to
// frames where the value changed.
const char* const RequestArgs = "0, 0, 0, 3, 1, 0, 0, 0";

// Builds the argument text of one top-up: definition 0, the user's aircraft, 8 bytes and the
// voltage. %g drops trailing zeros, so 20.5 gives {20.5} and 1.0 gives {1}.
std::string SentVolts(double volts) {
    char text[64];
    snprintf(text, sizeof(text), "0, 0, 0, 0, 8, {%g}", volts);
    return text;
}

}  // namespace

TEST_F(SystemsModuleTest, OpenMessageSetsUpTheAutoStartAndTheBattery) {
    StartGauge();
    uintptr_t handle = simconnect::Connections()[0].handle;
    // The calls made by the start are dropped, so the eight counted below all come from handling
    // the open message.
    simconnect::ClearCalls();
    simconnect::DeliverMessages();
    std::vector<simconnect::Call> calls = simconnect::Calls();
    ASSERT_EQ(8u, calls.size());
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(MapAutoStartCalls[i], calls[i].function);
        EXPECT_EQ(MapAutoStartArgs[i], calls[i].args);
    }
    EXPECT_EQ("SimConnect_AddToDataDefinition", calls[6].function);
    EXPECT_EQ(DefinitionArgs, calls[6].args);
    EXPECT_EQ("SimConnect_RequestDataOnSimObject", calls[7].function);
    EXPECT_EQ(RequestArgs, calls[7].args);
    for (const simconnect::Call& call : calls) EXPECT_EQ(handle, call.connection) << call.function;
}

// Only the last call of the auto-start set-up decides on the definition, and
// only the definition on the request.
struct GateCase {
    // The SimConnect function made to fail, then whether the definition call and the request call
    // are still made. The flags are about the call, not its success: a failing definition still
    // counts as defined.
    const char* failing;
    bool defined;
    bool requested;
};

class SystemsOpenGate : public SystemsModuleTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(SystemsOpenGate, PreviousResultGatesTheBatterySubscription) {
    const GateCase& c = GetParam();
    // The failure is arranged before the start, because the set-up runs when the open message
    // arrives during the first frames.
    simconnect::FailCall(c.failing, E_FAIL);
    // 24 V needs no top-up, so the cases that do subscribe leave the battery alone too.
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 24.0);
    StartGauge();
    Frames(4);
    // A failed step does not stop the auto-start set-up: all six calls are made in each case,
    // whichever one fails.
    for (const char* function : MapAutoStartCalls) EXPECT_EQ(1u, simconnect::CountCalls(function)) << function;
    EXPECT_EQ(simconnect::CountCalls("SimConnect_AddToDataDefinition") == 1, c.defined);
    EXPECT_EQ(simconnect::CountCalls("SimConnect_RequestDataOnSimObject") == 1, c.requested);
    if (c.requested) return;
    // No data ever arrives: with no voltage received the battery is left alone.
    simconnect::ClearCalls();
    Frames(3);
    EXPECT_TRUE(CallArgs("SimConnect_SetDataOnSimObject").empty());
    EXPECT_EQ(24.0, GetSimVar("ELECTRICAL BATTERY VOLTAGE"));
}

// The first three rows fail calls whose results are not looked at. The fourth fails the last
// set-up call and stops both later ones, the fifth stops the request alone, and the sixth fails
// the request after it was made.
INSTANTIATE_TEST_SUITE_P(Steps, SystemsOpenGate,
                         ::testing::Values(GateCase{"SimConnect_MapClientEventToSimEvent", true, true},
                                           GateCase{"SimConnect_SetNotificationGroupPriority", true, true},
                                           GateCase{"SimConnect_SetInputGroupPriority", true, true},
                                           GateCase{"SimConnect_SetInputGroupState", false, false},
                                           GateCase{"SimConnect_AddToDataDefinition", true, false},
                                           GateCase{"SimConnect_RequestDataOnSimObject", true, true}));

// Without a connection the module still has to do the work that goes through the host. The fuel
// selector is set at the start, and each of the three frames writes the G meter, where 50 is the
// reading for 1 G.
TEST_F(SystemsModuleTest, FailedOpenLeavesSetupAndGMeterWorking) {
    simconnect::FailCall("SimConnect_Open", E_FAIL);
    StartGauge();
    Frames(3);
    EXPECT_EQ(0, simconnect::OpenConnectionCount());
    std::vector<simconnect::Call> dispatch = simconnect::CallsOf("SimConnect_CallDispatch");
    // The start calls the dispatch once even though the open failed. The three frames add no
    // further call.
    ASSERT_EQ(1u, dispatch.size());
    EXPECT_EQ(0u, dispatch[0].connection) << "simHandle stayed null";
    EXPECT_EQ(0u, simconnect::CountCalls("SimConnect_MapClientEventToSimEvent"));
    EXPECT_EQ(2.0, GetVar("kx4_fuelselector"));
    EXPECT_EQ(std::vector<double>(3, 50.0), VarWrites("kx4_gmeter"));
    EXPECT_TRUE(CallArgs("SimConnect_SetDataOnSimObject").empty()) << "no voltage was ever received";
}

// [SECTION] Battery

// The simulator sends the voltage only when it changed.
TEST_F(SystemsModuleTest, ReceivedVoltageBelowTwentyIsToppedUpOnEveryUpdate) {
    Connect();
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 19.5);
    simconnect::DeliverMessages();
    simconnect::ClearCalls();
    Updates(3);
    // The module sends the last received voltage plus one. No message is delivered between the
    // three updates, so the stored value stays 19.5 and the same 20.5 goes out each time instead
    // of climbing.
    EXPECT_EQ(std::vector<std::string>(3, SentVolts(20.5)), CallArgs("SimConnect_SetDataOnSimObject"));
    simconnect::DeliverMessages();  // 20.5 arrives
    simconnect::ClearCalls();
    Updates(2);
    EXPECT_TRUE(simconnect::Calls().empty());
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 20.0);
    simconnect::DeliverMessages();
    Updates(2);
    EXPECT_TRUE(simconnect::Calls().empty()) << "exactly 20 V is left alone";
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 3.25);
    simconnect::DeliverMessages();
    Updates(1);
    EXPECT_EQ(std::vector<std::string>{SentVolts(4.25)}, CallArgs("SimConnect_SetDataOnSimObject"));
}

// Before the first data message nothing is known of the battery: the updates
// leave it alone, and a healthy battery keeps its voltage.
TEST_F(SystemsModuleTest, BeforeAnyDataTheBatteryIsLeftAlone) {
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 24.0);
    StartGauge();  // the open message not delivered yet: no definition exists
    // Updates runs the module's update without delivering messages, while Frames below does both.
    // That keeps the module in its state before the open message.
    Updates(3);
    EXPECT_EQ(0u, simconnect::CountCalls("SimConnect_SetDataOnSimObject"));
    Frames(10);  // open, subscription, the 24 V reading, updates
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_RequestDataOnSimObject"));
    EXPECT_EQ(0u, simconnect::CountCalls("SimConnect_SetDataOnSimObject"));
    EXPECT_EQ(24.0, GetSimVar("ELECTRICAL BATTERY VOLTAGE"));
}

// A received 0.0 V is a reading like any other, and is topped up.
TEST_F(SystemsModuleTest, ReceivedZeroVoltsIsToppedUp) {
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 0.0);
    Connect();
    // This delivers the first reading. Without it the module would still count the voltage as
    // unknown and send nothing.
    simconnect::DeliverMessages();
    simconnect::ClearCalls();
    Updates(2);
    EXPECT_EQ(std::vector<std::string>(2, SentVolts(1.0)), CallArgs("SimConnect_SetDataOnSimObject"));
}

// The closed loop: the simulator reports each change, the module raises it
// by a volt at a time until it no longer stays below 20 V.
TEST_F(SystemsModuleTest, FlatBatteryIsRaisedToTwentyVoltsAndLeftThere) {
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 16.5);
    Connect();
    Frames(10);
    EXPECT_EQ(20.5, GetSimVar("ELECTRICAL BATTERY VOLTAGE"));
    std::vector<std::string> sent = CallArgs("SimConnect_SetDataOnSimObject");
    // Each frame can add one volt after the last change was reported: 16.5 becomes 17.5, 18.5 and
    // 19.5, which is still below 20, so a fourth step to 20.5 follows. The remaining frames send
    // nothing.
    const std::vector<std::string> expected = {SentVolts(17.5), SentVolts(18.5), SentVolts(19.5), SentVolts(20.5)};
    EXPECT_EQ(expected, sent);
}

TEST_F(SystemsModuleTest, FailedTopUpIsSentAgainAtTheNextUpdate) {
    Connect();
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 10.0);
    simconnect::DeliverMessages();
    simconnect::ClearCalls();
    // The last argument limits the failure to one call, so the second update's attempt gets
    // through.
    simconnect::FailCall("SimConnect_SetDataOnSimObject", E_FAIL, 1);
    Updates(2);
    std::vector<simconnect::Call> sets = simconnect::CallsOf("SimConnect_SetDataOnSimObject");
    ASSERT_EQ(2u, sets.size());
    EXPECT_EQ(E_FAIL, sets[0].result);
    EXPECT_EQ(S_OK, sets[1].result);
    // Both attempts start from the received 10.0, so the result is 11 and not 12: a failed send
    // leaves the stored voltage as it was.
    EXPECT_EQ(11.0, GetSimVar("ELECTRICAL BATTERY VOLTAGE"));
}

// [SECTION] Messages the module ignores or refuses

TEST_F(SystemsModuleTest, OtherEventsDefinitionsAndShortMessagesAreIgnored) {
    Connect();
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 12.0);
    simconnect::DeliverMessages();
    simconnect::ClearCalls();

    SendEvent(1, 0);                     // another client event
    // A whole event message has 24 bytes, a 12-byte header and three 4-byte fields, so 23 is one
    // byte short.
    SendEvent(0, 0, 23);                 // the auto-start, cut before its data ends
    SendBatteryData(19.5, 1);            // another definition
    // The data starts at byte 40 and the voltage takes 8 bytes, so the shortest message to be
    // accepted has 48.
    SendBatteryData(19.5, 0, 47);        // the battery, cut before its 8 bytes end
    // This one has the identifier of the open message but 11 of the 12 header bytes. Accepting it
    // would run the whole set-up a second time.
    const DWORD shortHeader[3] = {11, 4, SIMCONNECT_RECV_ID_OPEN};
    simconnect::QueueMessage(shortHeader, 11);
    simconnect::SendQuit();
    const DWORD exception[6] = {24, 4, SIMCONNECT_RECV_ID_EXCEPTION, 3, 1, 1};
    simconnect::QueueMessage(exception, sizeof(exception));
    simconnect::DeliverMessages();
    EXPECT_TRUE(simconnect::Calls().empty());
    EXPECT_EQ(1, simconnect::OpenConnectionCount()) << "the connection stays in use after the quit message";

    Updates(1);
    // The last good reading was 12, so 13 is sent. Had one of the refused 19.5 V messages been
    // stored, 20.5 would go out instead.
    EXPECT_EQ(std::vector<std::string>{SentVolts(13.0)}, CallArgs("SimConnect_SetDataOnSimObject"))
        << "batteryVolts kept the last accepted value";

    simconnect::DeliverMessages();  // 13 V comes back
    // The same helper with its default definition and size is accepted, which shows that the
    // messages above were refused for their content and not for the way they were sent.
    SendBatteryData(5.0);           // whole, and of the battery's definition
    simconnect::DeliverMessages();
    simconnect::ClearCalls();
    Updates(1);
    EXPECT_EQ(std::vector<std::string>{SentVolts(6.0)}, CallArgs("SimConnect_SetDataOnSimObject"));
}

// [SECTION] Engine auto-start

TEST_F(SystemsModuleTest, AutoStartIsHeldUntilBothSelectorsAreSet) {
    Connect();
    // The set-up has already put the selectors at 2 and 6, so both are moved away to give the
    // auto-start something to correct.
    SetVar("kx4_fuelselector", 1);
    SetSimVar("FUEL TANK SELECTOR:1", 3);
    ClearRecords();

    simconnect::RaiseSimEvent("ENGINE_AUTO_START", 7);
    // The simulated aircraft lists an event even when a client holds it back, and performed tells
    // whether it took effect.
    ASSERT_EQ(1u, simconnect::SimEvents().size());
    EXPECT_FALSE(simconnect::SimEvents()[0].performed) << "held back by the module's group";
    EXPECT_EQ(0.0, GetSimVar("GENERAL ENG COMBUSTION:1"));

    // The module acts when the message is delivered, not when the event is raised. It corrects the
    // two selectors first and then sends the event on.
    simconnect::DeliverMessages();
    EXPECT_EQ(2.0, GetVar("kx4_fuelselector"));
    EXPECT_EQ(6.0, GetSimVar("FUEL TANK SELECTOR:1"));
    ASSERT_EQ(1u, KeyEvents().size());
    EXPECT_EQ(0x101AAu, KeyEvents()[0].id);
    EXPECT_EQ(6u, KeyEvents()[0].value);

    std::vector<simconnect::Call> sent = simconnect::CallsOf("SimConnect_TransmitClientEvent");
    ASSERT_EQ(1u, sent.size());
    // The 7 is the data of the held event, passed on unchanged. The flag 16 makes 1900000000 a
    // priority, which ranks below the module's own group at 10000000, so the event does not come
    // back to it.
    EXPECT_EQ("0, 0, 7, 1900000000, 16", sent[0].args);
    EXPECT_EQ(Calls().size(), sent[0].hostCallsBefore) << "sent on after every selector call";
    // Each selector is read before it is corrected. The first is then written by gauge code, while
    // the tank selector is changed through the key event, so no third write appears here.
    const std::vector<std::string> codes = {"(L:kx4_fuelselector, number)", "2 (>L:kx4_fuelselector, number)",
                                            "(A:FUEL TANK SELECTOR:1, enum)"};
    EXPECT_EQ(codes, CodeTexts());

    // Entry 0 is the event that was held back and entry 1 the one the module sent on, which starts
    // the engine.
    ASSERT_EQ(2u, simconnect::SimEvents().size());
    EXPECT_TRUE(simconnect::SimEvents()[1].performed);
    EXPECT_EQ(7u, simconnect::SimEvents()[1].data);
    EXPECT_EQ(1.0, GetSimVar("GENERAL ENG COMBUSTION:1"));

    Frames(3);
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_TransmitClientEvent")) << "not intercepted again";
    EXPECT_EQ(1u, simconnect::PerformedCount("ENGINE_AUTO_START"));
}

TEST_F(SystemsModuleTest, AutoStartWithSelectorsInPlaceOnlySendsTheEventOn) {
    Connect();  // the setup left 2 and 6
    ClearRecords();
    // A value that fills most of the 32 bits shows that the data is passed on whole: 0x12345678 is
    // 305419896 in the expected text.
    simconnect::RaiseSimEvent("ENGINE_AUTO_START", 0x12345678);
    simconnect::DeliverMessages();
    EXPECT_TRUE(KeyEvents().empty());
    EXPECT_TRUE(VarWrites("kx4_fuelselector").empty());
    const std::vector<std::string> reads = {"(L:kx4_fuelselector, number)", "(A:FUEL TANK SELECTOR:1, enum)"};
    // With both selectors already right, the module stops at the two reads and neither writes a
    // variable nor sends a key event.
    EXPECT_EQ(reads, CodeTexts());
    EXPECT_EQ(std::vector<std::string>{"0, 0, 305419896, 1900000000, 16"}, CallArgs("SimConnect_TransmitClientEvent"));
    EXPECT_EQ(1u, simconnect::PerformedCount("ENGINE_AUTO_START"));
}

TEST_F(SystemsModuleTest, WithoutTheConnectionTheAutoStartIsNotHeld) {
    StartGauge();  // open message not delivered: nothing mapped yet
    simconnect::RaiseSimEvent("ENGINE_AUTO_START", 0);
    EXPECT_EQ(1u, simconnect::PerformedCount("ENGINE_AUTO_START"));
    // The open message arrives after the event was performed. The mapping made now holds for later
    // events, so the earlier one is not sent on a second time.
    simconnect::DeliverMessages();
    EXPECT_EQ(0u, simconnect::CountCalls("SimConnect_TransmitClientEvent"));
}
