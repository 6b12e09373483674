// The SimConnect stand-in as a module meets it: our SimConnect.dll loaded
// like a module loads it, its calls reaching the host's server, the messages
// coming back through a dispatch procedure between frames.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "activation_context_record.h"
#include "gauge_host/panel_host.h"
#include "simconnect/simconnect_server.h"
#include "test_paths.h"

using namespace panelhost;

namespace {

// One message as the dispatch procedure got it. The bytes are copied out during the callback, so a
// test can read them after the delivery has returned.
struct Received {
    std::vector<uint8_t> bytes;
    // The size given to the callback, kept apart from the size the message states in its own first
    // word, so that the two can be compared.
    DWORD sizeBytes;
    // Reads the index-th 32-bit word, counted from zero. Word(2) needs at least 12 bytes; a
    // shorter message gives 0, so a zero can also mean that the word is absent.
    DWORD Word(size_t index) const {
        DWORD w = 0;
        if ((index + 1) * 4 <= bytes.size()) memcpy(&w, bytes.data() + index * 4, 4);
        return w;
    }
    // The message id is the third word of the common header, after the size and the version.
    DWORD Id() const { return Word(2); }
};

// Global because a dispatch procedure is a plain function with no object behind it. Every
// connection that hands over Collect lands here, in order of delivery, so a test with two clients
// counts both together.
std::vector<Received> Inbox;
// The context pointer of the latest delivery. SetUp does not reset it, so it means something only
// after a message has arrived in the same test.
void* InboxContext = nullptr;

void CALLBACK Collect(SIMCONNECT_RECV* message, DWORD sizeBytes, void* context) {
    auto bytes = reinterpret_cast<const uint8_t*>(message);
    Inbox.push_back({std::vector<uint8_t>(bytes, bytes + sizeBytes), sizeBytes});
    InboxContext = context;
}

// The entry points, looked up as a module looks them up.
struct Client {
    // LookUp fills these members as if they were an array of pointers. They must stay plain
    // function pointers, in the same order and number as EntryNames; a swapped pair would call the
    // wrong entry point with the wrong arguments.
    SimConnect_Open_Fn Open;
    SimConnect_Close_Fn Close;
    SimConnect_CallDispatch_Fn CallDispatch;
    SimConnect_SubscribeToSystemEvent_Fn Subscribe;
    SimConnect_UnsubscribeFromSystemEvent_Fn Unsubscribe;
    SimConnect_RequestSystemState_Fn RequestSystemState;
    SimConnect_MapClientEventToSimEvent_Fn MapEvent;
    SimConnect_AddClientEventToNotificationGroup_Fn AddToGroup;
    SimConnect_SetNotificationGroupPriority_Fn SetGroupPriority;
    SimConnect_MapInputEventToClientEvent_Fn MapInput;
    SimConnect_SetInputGroupPriority_Fn SetInputPriority;
    SimConnect_SetInputGroupState_Fn SetInputState;
    SimConnect_AddToDataDefinition_Fn AddToDefinition;
    SimConnect_RequestDataOnSimObject_Fn RequestData;
    SimConnect_SetDataOnSimObject_Fn SetData;
    SimConnect_TransmitClientEvent_Fn Transmit;
};

// Entry i goes into member i of Client, so a new name needs its member at the same place in the
// struct.
const char* const EntryNames[] = {
    "SimConnect_Open", "SimConnect_Close", "SimConnect_CallDispatch", "SimConnect_SubscribeToSystemEvent",
    "SimConnect_UnsubscribeFromSystemEvent", "SimConnect_RequestSystemState", "SimConnect_MapClientEventToSimEvent",
    "SimConnect_AddClientEventToNotificationGroup", "SimConnect_SetNotificationGroupPriority",
    "SimConnect_MapInputEventToClientEvent", "SimConnect_SetInputGroupPriority", "SimConnect_SetInputGroupState",
    "SimConnect_AddToDataDefinition", "SimConnect_RequestDataOnSimObject", "SimConnect_SetDataOnSimObject",
    "SimConnect_TransmitClientEvent",
};

// Fills the client from the library's exports. A missing export leaves a null slot and makes the
// result false, but the loop goes on, so the other slots are filled all the same.
bool LookUp(HMODULE library, Client* client) {
    void** slots = reinterpret_cast<void**>(client);
    bool all = true;
    for (size_t i = 0; i < sizeof(EntryNames) / sizeof(EntryNames[0]); ++i) {
        slots[i] = reinterpret_cast<void*>(GetProcAddress(library, EntryNames[i]));
        all = all && slots[i] != nullptr;
    }
    return all;
}

// Makes a new folder under the user's temporary path, which already ends in a backslash. The
// process id and the tick count keep parallel and repeated runs apart. The caller deletes the
// contents and then the folder.
std::string TempFolder(const char* tag) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "kx4_" + tag + "_" + std::to_string(GetCurrentProcessId()) + "_" +
                         std::to_string(GetTickCount64());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// Each test starts with a reset host and server, an empty inbox and the library's entry points in
// sc. Those pointers lead into the loaded library, so they are good only until TearDown frees it.
class SimConnectStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHost();
        simconnect::Reset();
        Inbox.clear();
        library = LoadLibraryA(BinPath("SimConnect.dll").c_str());
        ASSERT_NE(nullptr, library);
        ASSERT_TRUE(LookUp(library, &sc));
    }
    void TearDown() override { FreeLibrary(library); }

    // Opens, hands the procedure over and takes the open message.
    HANDLE Connect() {
        HANDLE h = nullptr;
        // EXPECT rather than ASSERT here: a fatal assertion returns without a value, which a
        // function returning a handle cannot do. Callers that depend on the handle check it
        // themselves.
        EXPECT_EQ(S_OK, sc.Open(&h, "client", nullptr, 0, nullptr, SIMCONNECT_OPEN_CONFIGINDEX_LOCAL));
        EXPECT_EQ(S_OK, sc.CallDispatch(h, Collect, nullptr));
        simconnect::DeliverMessages();
        // Dropping the open message lets the tests count their own messages from zero.
        Inbox.clear();
        return h;
    }

    HMODULE library = nullptr;
    Client sc = {};
};

}  // namespace

// Covers both halves of the rule: a message waits while no procedure is known, and handing one
// over does not deliver by itself. Only the following DeliverMessages brings the open message,
// with the context given to CallDispatch.
TEST_F(SimConnectStandIn, OpenMessageArrivesAtTheDeliveryAfterTheProcedureIsHandedOver) {
    HANDLE h = nullptr;
    ASSERT_EQ(S_OK, sc.Open(&h, "C:\\aircraft\\module.dll", nullptr, 0, nullptr, SIMCONNECT_OPEN_CONFIGINDEX_LOCAL));
    ASSERT_NE(nullptr, h);
    simconnect::DeliverMessages();
    EXPECT_TRUE(Inbox.empty()) << "no procedure yet";
    int context = 0;
    ASSERT_EQ(S_OK, sc.CallDispatch(h, Collect, &context));
    EXPECT_TRUE(Inbox.empty()) << "never delivered inside the call";
    simconnect::DeliverMessages();
    ASSERT_EQ(1u, Inbox.size());
    EXPECT_EQ(SIMCONNECT_RECV_ID_OPEN, Inbox[0].Id());
    EXPECT_EQ(Inbox[0].sizeBytes, Inbox[0].Word(0));
    EXPECT_EQ(&context, InboxContext);

    std::vector<simconnect::Call> opens = simconnect::CallsOf("SimConnect_Open");
    ASSERT_EQ(1u, opens.size());
    // The log leaves out the handle parameter and starts with the client name in quotes. The three
    // zeros are the null window, the event number and the null event handle; -1 is the local
    // configuration index.
    EXPECT_EQ("\"C:\\aircraft\\module.dll\", 0, 0, 0, -1", opens[0].args);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h), opens[0].connection);
    EXPECT_EQ(1, simconnect::OpenConnectionCount());
    EXPECT_EQ("C:\\aircraft\\module.dll", simconnect::Connections()[0].clientName);
}

// No DeliverMessages here: a frame of a GaugeModule with nothing loaded must do the delivery
// itself.
TEST_F(SimConnectStandIn, FramesDeliverTheQueue) {
    GaugeModule noModule;
    HANDLE h = nullptr;
    sc.Open(&h, "client", nullptr, 0, nullptr, SIMCONNECT_OPEN_CONFIGINDEX_LOCAL);
    sc.CallDispatch(h, Collect, nullptr);
    noModule.Frame();
    ASSERT_EQ(1u, Inbox.size());
    EXPECT_EQ(SIMCONNECT_RECV_ID_OPEN, Inbox[0].Id());
}

TEST_F(SimConnectStandIn, ChosenFailuresEndCallsWithoutEffect) {
    simconnect::FailCall("SimConnect_Open", E_FAIL, 1);
    // Starts as a non-null value, so the null check below proves that a failed Open writes the
    // handle and does not merely leave it alone.
    HANDLE h = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(E_FAIL, sc.Open(&h, "client", nullptr, 0, nullptr, SIMCONNECT_OPEN_CONFIGINDEX_LOCAL));
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(0, simconnect::OpenConnectionCount());
    h = Connect();
    ASSERT_NE(nullptr, h) << "the failure was for one call";

    // Without a count the failure stays until ClearFailures, which is why two subscriptions in a
    // row are tried.
    simconnect::FailCall("SimConnect_SubscribeToSystemEvent", static_cast<HRESULT>(0x80004005));
    EXPECT_EQ(static_cast<HRESULT>(0x80004005), sc.Subscribe(h, 1, "Pause"));
    EXPECT_EQ(static_cast<HRESULT>(0x80004005), sc.Subscribe(h, 0, "Sound"));
    simconnect::SendSystemEvent("Pause", 1);
    simconnect::DeliverMessages();
    EXPECT_TRUE(Inbox.empty()) << "a failed subscription subscribes nothing";
    simconnect::ClearFailures();
    EXPECT_EQ(S_OK, sc.Subscribe(h, 1, "Pause"));

    std::vector<simconnect::Call> subscribes = simconnect::CallsOf("SimConnect_SubscribeToSystemEvent");
    // Failed calls are logged too, with the result they returned: two failures and then the
    // success make three, so index 1 is the failed "Sound" call.
    ASSERT_EQ(3u, subscribes.size());
    EXPECT_EQ("0, \"Sound\"", subscribes[1].args);
    EXPECT_EQ(static_cast<HRESULT>(0x80004005), subscribes[1].result);
    EXPECT_EQ(S_OK, subscribes[2].result);
}

// A closed handle and a null one both give E_HANDLE, also for a second Close. The event sent
// afterwards must find no subscriber left from the closed connection.
TEST_F(SimConnectStandIn, ClosedOrNullHandlesFail) {
    HANDLE h = Connect();
    EXPECT_EQ(S_OK, sc.Close(h));
    EXPECT_EQ(E_HANDLE, sc.Subscribe(h, 1, "Pause"));
    EXPECT_EQ(E_HANDLE, sc.Close(h));
    EXPECT_EQ(E_HANDLE, sc.CallDispatch(nullptr, Collect, nullptr));
    EXPECT_EQ(0, simconnect::OpenConnectionCount());
    simconnect::SendSystemEvent("Pause", 1);
    simconnect::DeliverMessages();
    EXPECT_TRUE(Inbox.empty());
}

TEST_F(SimConnectStandIn, SystemEventsReachTheirSubscribersWithTheClientsId) {
    HANDLE h = Connect();
    // Ids are chosen by the client and 0 is a valid one. The data sent is 10 plus the id, so
    // "View" with id 2 must arrive with 12 and a mix-up between subscriptions shows.
    const struct {
        DWORD id;
        const char* name;
    } subscriptions[] = {{1, "Pause"}, {0, "Sound"}, {2, "View"}, {4, "SimStart"}, {5, "SimStop"}};
    for (const auto& s : subscriptions) ASSERT_EQ(S_OK, sc.Subscribe(h, s.id, s.name));
    for (const auto& s : subscriptions) simconnect::SendSystemEvent(s.name, 10 + s.id);
    simconnect::SendSystemEvent("Crashed", 1);  // nobody listens
    simconnect::DeliverMessages();
    ASSERT_EQ(5u, Inbox.size());
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(subscriptions[i].name);
        EXPECT_EQ(SIMCONNECT_RECV_ID_EVENT, Inbox[i].Id());
        EXPECT_EQ(sizeof(SIMCONNECT_RECV_EVENT), Inbox[i].sizeBytes);
        // Words 3 to 5 of an event message are group, event id and data. A system event belongs to
        // no notification group, so the group word has all bits set.
        EXPECT_EQ(0xFFFFFFFFu, Inbox[i].Word(3));
        EXPECT_EQ(subscriptions[i].id, Inbox[i].Word(4));
        EXPECT_EQ(10 + subscriptions[i].id, Inbox[i].Word(5));
    }
    Inbox.clear();
    // Unsubscribing goes by the client's id, not by the event's name; 1 was given to "Pause"
    // above.
    EXPECT_EQ(S_OK, sc.Unsubscribe(h, 1));
    simconnect::SendSystemEvent("Pause", 0);
    simconnect::DeliverMessages();
    EXPECT_TRUE(Inbox.empty());
}

TEST_F(SimConnectStandIn, RawMessagesKeepTheirSize) {
    Connect();
    // Two little-endian words, 8 and 4, and no third one. The message is shorter than the common
    // header, so Id() would read 0 and the bytes are compared instead.
    const uint8_t bytes[] = {8, 0, 0, 0, 4, 0, 0, 0};
    simconnect::QueueMessage(bytes, sizeof(bytes));
    simconnect::SendQuit();
    simconnect::DeliverMessages();
    ASSERT_EQ(2u, Inbox.size());
    EXPECT_EQ(8u, Inbox[0].sizeBytes);
    EXPECT_EQ(0, memcmp(bytes, Inbox[0].bytes.data(), 8));
    EXPECT_EQ(SIMCONNECT_RECV_ID_QUIT, Inbox[1].Id());
    // A quit message is the bare header: three words of 4 bytes.
    EXPECT_EQ(12u, Inbox[1].sizeBytes);
}

// The simulator quits: what was queued before, then its quit message, and
// the connection ends there: what came after it in the queue, later events
// and later calls reach nothing.
TEST_F(SimConnectStandIn, TheSimulatorsQuitEndsTheConnectionOnceItIsDelivered) {
    HANDLE h = Connect();
    ASSERT_EQ(S_OK, sc.Subscribe(h, 1, "Pause"));
    simconnect::SendSystemEvent("Pause", 1);
    simconnect::QuitSimulator();
    EXPECT_EQ(1, simconnect::OpenConnectionCount()) << "open until its quit is delivered";
    simconnect::DeliverMessages();
    ASSERT_EQ(2u, Inbox.size());
    EXPECT_EQ(SIMCONNECT_RECV_ID_EVENT, Inbox[0].Id());
    EXPECT_EQ(SIMCONNECT_RECV_ID_QUIT, Inbox[1].Id());
    EXPECT_EQ(12u, Inbox[1].sizeBytes);
    EXPECT_EQ(0, simconnect::OpenConnectionCount());
    Inbox.clear();
    simconnect::SendSystemEvent("Pause", 0);
    simconnect::DeliverMessages();
    EXPECT_TRUE(Inbox.empty());
    EXPECT_EQ(E_HANDLE, sc.Subscribe(h, 0, "Sound"));
    EXPECT_EQ(E_HANDLE, sc.Close(h));
}

TEST_F(SimConnectStandIn, SystemStateIsAnswered) {
    HANDLE h = Connect();
    simconnect::SetSystemState("Sim", 1, 0.0f, "");
    ASSERT_EQ(S_OK, sc.RequestSystemState(h, 7, "Sim"));
    simconnect::DeliverMessages();
    ASSERT_EQ(1u, Inbox.size());
    // The answer carries the client's request number, 7, in word 3 and the integer value of the
    // state, 1, in word 4.
    EXPECT_EQ(15u, Inbox[0].Id());
    EXPECT_EQ(7u, Inbox[0].Word(3));
    EXPECT_EQ(1u, Inbox[0].Word(4));
}

// A maskable group at the highest maskable priority holds the user's event
// back; sent on at standard priority it passes below that group.
TEST_F(SimConnectStandIn, MaskableGroupHoldsTheEventUntilItIsSentOn) {
    HANDLE h = Connect();
    ASSERT_EQ(S_OK, sc.MapEvent(h, 0, "ENGINE_AUTO_START"));
    ASSERT_EQ(S_OK, sc.AddToGroup(h, 0, 0, TRUE));
    ASSERT_EQ(S_OK, sc.SetGroupPriority(h, 0, SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE));
    HANDLE listener = nullptr;  // a second client hearing it at standard priority, not masking
    sc.Open(&listener, "listener", nullptr, 0, nullptr, SIMCONNECT_OPEN_CONFIGINDEX_LOCAL);
    sc.CallDispatch(listener, Collect, nullptr);
    // Written in lower case on purpose of the lookup: the listener still hears the event below, so
    // names match without regard to case.
    sc.MapEvent(listener, 9, "engine_auto_start");
    sc.AddToGroup(listener, 3, 9, FALSE);
    sc.SetGroupPriority(listener, 3, SIMCONNECT_GROUP_PRIORITY_STANDARD);
    // Takes the listener's open message out of the way, as Connect did for the first client.
    simconnect::DeliverMessages();
    Inbox.clear();

    simconnect::RaiseSimEvent("ENGINE_AUTO_START", 7);
    simconnect::DeliverMessages();
    ASSERT_EQ(1u, Inbox.size()) << "held by the first group, heard by no other";
    // Group 0, event 0 and data 7 are the first client's own numbers; the listener would have
    // shown group 3 and event 9. Held also means not performed, so the engine variable stays at 0.
    EXPECT_EQ(0u, Inbox[0].Word(3));
    EXPECT_EQ(0u, Inbox[0].Word(4));
    EXPECT_EQ(7u, Inbox[0].Word(5));
    ASSERT_EQ(1u, simconnect::SimEvents().size());
    EXPECT_FALSE(simconnect::SimEvents()[0].performed);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h), simconnect::SimEvents()[0].heldBy);
    EXPECT_EQ(0.0, GetSimVar("GENERAL ENG COMBUSTION:1"));

    Inbox.clear();
    // With this flag the group argument is read as a priority. The event starts at standard
    // priority, below the group that held it, so its sender does not get it again and the
    // simulator performs it once.
    ASSERT_EQ(S_OK, sc.Transmit(h, 0, 0, 7, SIMCONNECT_GROUP_PRIORITY_STANDARD, SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY));
    simconnect::DeliverMessages();
    ASSERT_EQ(1u, Inbox.size()) << "only the listener at standard priority hears it";
    EXPECT_EQ(3u, Inbox[0].Word(3));
    EXPECT_EQ(9u, Inbox[0].Word(4));
    EXPECT_EQ(1u, simconnect::PerformedCount("ENGINE_AUTO_START"));
    EXPECT_EQ(1.0, GetSimVar("GENERAL ENG COMBUSTION:1"));
}

// Event 5 was never mapped and definition 3 never filled. The calls still return S_OK, since such
// errors come back later as messages, one for each call, and no variable is created.
TEST_F(SimConnectStandIn, UnmappedEventsAndUnknownDefinitionsComeBackAsExceptions) {
    HANDLE h = Connect();
    double volts = 24.0;
    EXPECT_EQ(S_OK, sc.Transmit(h, 0, 5, 0, SIMCONNECT_GROUP_PRIORITY_STANDARD, SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY));
    EXPECT_EQ(S_OK, sc.SetData(h, 3, 0, 0, 0, 8, &volts));
    EXPECT_EQ(S_OK, sc.RequestData(h, 0, 3, 0, SIMCONNECT_PERIOD_SIM_FRAME, 0, 0, 0, 0));
    simconnect::DeliverMessages();
    ASSERT_EQ(3u, Inbox.size());
    for (const Received& r : Inbox) EXPECT_EQ(SIMCONNECT_RECV_ID_EXCEPTION, r.Id());
    EXPECT_FALSE(HasSimVar("ELECTRICAL BATTERY VOLTAGE"));
}

TEST_F(SimConnectStandIn, DataRequestsOnChangeFollowTheAircraft) {
    HANDLE h = Connect();
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 19.5);
    ASSERT_EQ(S_OK, sc.AddToDefinition(h, 0, "ELECTRICAL BATTERY VOLTAGE", "Volts", SIMCONNECT_DATATYPE_FLOAT64, 0.0f,
                                       SIMCONNECT_UNUSED));
    ASSERT_EQ(S_OK, sc.RequestData(h, 4, 0, SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_SIM_FRAME,
                                   SIMCONNECT_DATA_REQUEST_FLAG_CHANGED, 0, 0, 0));
    // Copies the value out, because the byte buffer need not be aligned for a double at that
    // offset.
    auto volts = [](const Received& r) {
        double v = 0;
        memcpy(&v, r.bytes.data() + SIMCONNECT_OBJECT_DATA_OFFSET, 8);
        return v;
    };
    // The first delivery sends the current value although nothing has changed yet; only later ones
    // compare. The 48 bytes are the 8 of the double and 40 for the rest of the message.
    simconnect::DeliverMessages();
    ASSERT_EQ(1u, Inbox.size());
    EXPECT_EQ(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, Inbox[0].Id());
    EXPECT_EQ(48u, Inbox[0].sizeBytes);
    EXPECT_EQ(4u, Inbox[0].Word(3));  // request
    EXPECT_EQ(0u, Inbox[0].Word(5));  // definition
    EXPECT_EQ(19.5, volts(Inbox[0]));

    simconnect::DeliverMessages();
    EXPECT_EQ(1u, Inbox.size()) << "unchanged: nothing sent";

    double set = 20.5;
    ASSERT_EQ(S_OK, sc.SetData(h, 0, SIMCONNECT_OBJECT_ID_USER, 0, 0, 8, &set));
    // The write takes effect within the call, before any delivery. The client then hears its own
    // change through the request, like a change from elsewhere.
    EXPECT_EQ(20.5, GetSimVar("ELECTRICAL BATTERY VOLTAGE"));
    EXPECT_EQ("0, 0, 0, 0, 8, {20.5}", simconnect::CallsOf("SimConnect_SetDataOnSimObject")[0].args);
    simconnect::DeliverMessages();
    ASSERT_EQ(2u, Inbox.size());
    EXPECT_EQ(20.5, volts(Inbox[1]));

    SetSimPaused(true);
    // The change made during the pause is not lost: it is held against the last value sent, 20.5,
    // and goes out at the first delivery after the pause.
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 12.0);
    simconnect::DeliverMessages();
    EXPECT_EQ(2u, Inbox.size()) << "simulation frames stand still in a pause";
    SetSimPaused(false);
    simconnect::DeliverMessages();
    EXPECT_EQ(3u, Inbox.size());
}

// Messages a procedure causes wait for the next delivery.
TEST_F(SimConnectStandIn, AnswersToCallsMadeInsideTheProcedureWaitForTheNextDelivery) {
    // The procedure is a static function and can capture nothing, so the client and the handle
    // reach it through static variables.
    static Client* client = &sc;
    static HANDLE handle = nullptr;
    struct Proc {
        static void CALLBACK Run(SIMCONNECT_RECV* m, DWORD size, void* context) {
            Collect(m, size, context);
            // Asks on the open message only; asking on every message would make each answer cause
            // another.
            if (m->dwID == SIMCONNECT_RECV_ID_OPEN) client->RequestSystemState(handle, 1, "Sim");
        }
    };
    ASSERT_EQ(S_OK, sc.Open(&handle, "client", nullptr, 0, nullptr, SIMCONNECT_OPEN_CONFIGINDEX_LOCAL));
    sc.CallDispatch(handle, Proc::Run, nullptr);
    simconnect::DeliverMessages();
    EXPECT_EQ(1u, Inbox.size());
    simconnect::DeliverMessages();
    ASSERT_EQ(2u, Inbox.size());
    EXPECT_EQ(15u, Inbox[1].Id());
}

TEST_F(SimConnectStandIn, CallsAreOrderedAmongTheHostsCalls) {
    HANDLE h = Connect();
    // Counted after Connect, so only the key event lies between this number and the subscription.
    // The expected before + 1 also shows that fetching the function table is not itself logged.
    size_t before = panelhost::Calls().size();
    FunctionTable();
    reinterpret_cast<TRIGGER_KEY_EVENT_FN>(PanelsEntrySlot(FunctionTable(), PANELS_TRIGGER_KEY_EVENT))(0x101AA, 6);
    sc.Subscribe(h, 1, "Pause");
    EXPECT_EQ(before + 1, simconnect::CallsOf("SimConnect_SubscribeToSystemEvent")[0].hostCallsBefore);
}

TEST_F(SimConnectStandIn, WithoutAServerEveryCallFails) {
    // A fresh copy of the library, so that it looks for the server anew.
    std::string folder = TempFolder("noserver");
    std::string copy = folder + "\\SimConnect.dll";
    ASSERT_TRUE(CopyFileA(BinPath("SimConnect.dll").c_str(), copy.c_str(), FALSE));
    // The environment belongs to the whole process, so the old value is kept here and put back
    // before the other tests run.
    char saved[64] = {};
    GetEnvironmentVariableA("KX4_SIMCONNECT_SERVER", saved, sizeof(saved));
    SetEnvironmentVariableA("KX4_SIMCONNECT_SERVER", "1:1000");  // another process's table
    HMODULE other = LoadLibraryA(copy.c_str());
    ASSERT_NE(nullptr, other);
    Client lone = {};
    ASSERT_TRUE(LookUp(other, &lone));
    HANDLE h = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(E_FAIL, lone.Open(&h, "client", nullptr, 0, nullptr, SIMCONNECT_OPEN_CONFIGINDEX_LOCAL));
    EXPECT_EQ(nullptr, h);
    // Even a handle that was never opened gives E_FAIL here, not E_HANDLE: without a server there
    // is nobody to judge the handle. The empty call log shows that nothing reached this process's
    // server.
    EXPECT_EQ(E_FAIL, lone.Close(reinterpret_cast<HANDLE>(0x5C001)));
    EXPECT_TRUE(simconnect::Calls().empty());
    SetEnvironmentVariableA("KX4_SIMCONNECT_SERVER", saved);
    // The order matters: Windows does not delete a library file while it is loaded, nor a folder
    // that still holds a file.
    FreeLibrary(other);
    DeleteFileA(copy.c_str());
    RemoveDirectoryA(folder.c_str());
}

#ifndef _WIN64
// The sound module's way in: a manifest that depends on the SimConnect
// assembly, activated, then SimConnect.dll by name.
class SimConnectAssembly : public ::testing::Test {
protected:
    // Writes a manifest whose only content is the dependency on the assembly. It names the x86
    // architecture, which is why this class is left out of 64-bit builds.
    void SetUp() override {
        ResetHost();
        simconnect::Reset();
        folder = TempFolder("sxs");
        manifest = folder + "\\client.manifest";
        const char text[] =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
            "  <dependency><dependentAssembly>\n"
            "    <assemblyIdentity type=\"win32\" name=\"Microsoft.FlightSimulator.SimConnect\" "
            "version=\"10.0.61259.0\" processorArchitecture=\"x86\" publicKeyToken=\"67c7c14424d61b5b\"/>\n"
            "  </dependentAssembly></dependency>\n"
            "</assembly>\n";
        HANDLE file = CreateFileA(manifest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        // One byte less than the array, so that the terminating zero does not end up in the XML.
        WriteFile(file, text, sizeof(text) - 1, &written, nullptr);
        // Must come before Context(): the file was opened without sharing, so nothing else could
        // read it while this handle is open.
        CloseHandle(file);
    }
    void TearDown() override {
        DeleteFileA(manifest.c_str());
        RemoveDirectoryA(folder.c_str());
    }
    // Returns INVALID_HANDLE_VALUE, not null, on failure. The reason is then in GetLastError,
    // which callers must read before another call changes it.
    HANDLE Context() {
        ACTCTXA description = {};
        description.cbSize = sizeof(description);
        description.lpSource = manifest.c_str();
        return CreateActCtxA(&description);
    }
    std::string folder, manifest;
};

TEST_F(SimConnectAssembly, InstalledAssemblySuppliesSimConnect) {
    HANDLE context = Context();
    // Only the error for a dependency that cannot be resolved skips the test; any other failure is
    // reported by the assertion below.
    if (context == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SXS_CANT_GEN_ACTCTX) {
        GTEST_SKIP() << "the SimConnect assembly is not installed in this prefix (tools/install_simconnect.sh)";
    }
    ASSERT_NE(INVALID_HANDLE_VALUE, context) << GetLastError();
    HMODULE library = LoadInContext(context, "SimConnect.dll");
    ASSERT_NE(nullptr, library);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(library, path, MAX_PATH);
    // The folder name of the side-by-side store in the path proves that the assembly's copy was
    // loaded, not the one from the build folder.
    EXPECT_NE(nullptr, strstr(path, "x86_microsoft.flightsimulator.simconnect")) << path;
    Client sc = {};
    ASSERT_TRUE(LookUp(library, &sc));
    HANDLE h = nullptr;
    EXPECT_EQ(S_OK, sc.Open(&h, "sound", nullptr, 0, nullptr, SIMCONNECT_OPEN_CONFIGINDEX_LOCAL));
    // The assembly's copy has to find the same server in this process, or this count would stay at
    // 0.
    EXPECT_EQ(1, simconnect::OpenConnectionCount());
    FreeLibrary(library);
}

TEST_F(SimConnectAssembly, HiddenAssemblyFailsAsAMissingOne) {
    ASSERT_TRUE(simconnect::HideSimConnectAssembly(GetModuleHandleA(nullptr)));
    // Clears any earlier error, so the code checked below can only come from the hidden call.
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, Context());
    EXPECT_EQ(static_cast<DWORD>(ERROR_SXS_CANT_GEN_ACTCTX), GetLastError());
    // Puts the real kernel32 function back into this program's import, so that later tests can
    // create activation contexts again.
    PatchImport(GetModuleHandleA(nullptr), "kernel32.dll", "CreateActCtxA",
                reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateActCtxA")));
}
#endif
