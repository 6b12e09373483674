// Tarnwing as a gauge module: its records, its gauge and services, its start
// and stop, and how it binds SimConnect.dll beside it.
#include <gtest/gtest.h>

#include "systems_module_fixture.h"

using namespace panelhost;
using namespace systems_test;

// The checks walk the records by pointer, from the header through its element list to the root and
// then the needle. A pointer that later lines read through gets an ASSERT, so a missing record
// ends the test there instead of crashing the program.
TEST_F(SystemsModuleTest, RecordsHaveTheHostsShape) {
    MODULE_IMPORT* imports = module.Imports();
    EXPECT_EQ(PANELS_FUNCTION_TABLE_ID, imports->panelsEntry.fnId);
    EXPECT_EQ(0, imports->nullEntry.fnId);
    EXPECT_EQ(nullptr, imports->nullEntry.fnPtr);

    GAUGESLINKAGE* linkage = module.Linkage();
    EXPECT_EQ(0x13, linkage->moduleId);
    EXPECT_NE(nullptr, linkage->moduleInit);
    EXPECT_NE(nullptr, linkage->moduleDeinit);
    EXPECT_EQ(0u, linkage->moduleFlags);
    EXPECT_EQ(0u, linkage->modulePriority);
    EXPECT_EQ(0x900u, linkage->moduleVersion);
    EXPECT_EQ(nullptr, linkage->gaugeHeaders[1]);

    GAUGEHDR* gauge = module.Gauge();
    ASSERT_NE(nullptr, gauge);
    EXPECT_EQ(800u, gauge->gaugeHeaderVersion);
    EXPECT_STREQ("QM_Tarnwing_SystemWatch", gauge->gaugeName);
    EXPECT_EQ(98u, gauge->sizeXmm);
    EXPECT_NE(nullptr, gauge->gaugeCallback);
    EXPECT_EQ(nullptr, gauge->parameters);

    // elementsList points to a pointer, so one dereference gives the root element, the same value
    // the gauge routines must pass on to the host.
    PELEMENT_HEADER root = *gauge->elementsList;
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(ELEMENT_TYPE_STATIC_IMAGE, root->elementType);
    EXPECT_EQ(0u, root->resourceId);
    EXPECT_EQ(1u, root->drawFlags);
    EXPECT_EQ(gauge, root->gaugeHeader);
    EXPECT_EQ(nullptr, root->failureRecord);
    ASSERT_NE(nullptr, root->nextElement);
    // nextElement is a list closed by a null: slot 0 holds the needle and slot 1 the end mark. The
    // cast works because the needle record starts with its header.
    auto needle = reinterpret_cast<ELEMENT_NEEDLE*>(root->nextElement[0]);
    ASSERT_NE(nullptr, needle);
    EXPECT_EQ(nullptr, root->nextElement[1]);
    EXPECT_EQ(ELEMENT_TYPE_NEEDLE, needle->header.elementType);
    EXPECT_EQ(0u, needle->header.resourceId);
    EXPECT_EQ(0x83u, needle->header.drawFlags);
    EXPECT_EQ(gauge, needle->header.gaugeHeader);
    EXPECT_EQ(nullptr, needle->header.failureRecord);
    EXPECT_EQ(nullptr, needle->header.nextElement);
    ASSERT_NE(nullptr, needle->valueCallback);
    EXPECT_EQ(0.0, needle->valueCallback(needle));
    // The callback must also accept a null element and still answer 0.0.
    EXPECT_EQ(0.0, needle->valueCallback(nullptr));

    const MOUSERECT* areas = gauge->mouseRect;
    ASSERT_NE(nullptr, areas);
    // The mouse table holds three records in this order. The EOL record ends it, so the loop must
    // not read past index 2.
    const UINT32 kinds[] = {MOUSE_RECT_PARENT, MOUSE_RECT_END_PARENT, MOUSE_RECT_EOL};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kinds[i], areas[i].rectType);
        EXPECT_EQ(-1, areas[i].cursor);
        EXPECT_EQ(0, areas[i].x + areas[i].y + areas[i].width + areas[i].height);
        EXPECT_EQ(0u, areas[i].helpId);
        EXPECT_EQ(nullptr, areas[i].eventCallback);
        EXPECT_EQ(0u, areas[i].eventFlags);
        EXPECT_EQ(nullptr, areas[i].userData);
    }
}

// The gauge routines take no element, so the module has to supply the root itself when it calls
// the panel's function table. Install and generate also carry their own argument, which must
// arrive after the root.
TEST_F(SystemsModuleTest, GaugeRoutinesForwardTheRootElement) {
    GAUGEHDR* gauge = module.Gauge();
    char root[32];
    // The recorded calls are compared as text, so the root pointer is printed once with %p and
    // reused in each expected string.
    snprintf(root, sizeof(root), "%p", static_cast<void*>(*gauge->elementsList));
    gauge->queryRoutine();
    gauge->installRoutine(reinterpret_cast<void*>(0x1234));
    gauge->initializeRoutine();
    gauge->updateRoutine();
    gauge->generateRoutine(3);
    gauge->drawRoutine();
    gauge->killRoutine();
    char install[64], generate[64];
    snprintf(install, sizeof(install), "%s %p", root, reinterpret_cast<void*>(0x1234));
    snprintf(generate, sizeof(generate), "%s 3", root);
    const struct {
        int entry;
        std::string text;
    } expected[] = {{PANELS_ELEMENT_LIST_QUERY, root},       {PANELS_ELEMENT_LIST_INSTALL, install},
                    {PANELS_ELEMENT_LIST_INITIALIZE, root},  {PANELS_ELEMENT_LIST_UPDATE, root},
                    {PANELS_ELEMENT_LIST_GENERATE, generate}, {PANELS_ELEMENT_LIST_PLOT, root},
                    {PANELS_ELEMENT_LIST_KILL, root}};
    // Seven routines must give exactly seven host calls, and the loop indexes that many. The order
    // counts as well: the rows of the table follow the order of the calls above, with drawRoutine
    // arriving as the PLOT entry.
    ASSERT_EQ(7u, Calls().size());
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(expected[i].entry, Calls()[i].entry);
        EXPECT_EQ(expected[i].text, Calls()[i].text);
    }
}

TEST_F(SystemsModuleTest, StartOpensWithTheModulePathAndSetsUp) {
    module.Start();
    std::vector<simconnect::Call> calls = simconnect::Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("SimConnect_Open", calls[0].function);
    EXPECT_EQ("\"" + ModulePath() + "\", 0, 0, 0, -1", calls[0].args);
    EXPECT_EQ(S_OK, calls[0].result);
    EXPECT_EQ("SimConnect_CallDispatch", calls[1].function);
    EXPECT_EQ(calls[0].connection, calls[1].connection);
    // The text before the last three characters is not compared, since it includes a callback
    // address that can differ between runs.
    EXPECT_EQ(", 0", calls[1].args.substr(calls[1].args.size() - 3)) << "no context";

    EXPECT_EQ(std::vector<std::string>{"2 (>L:kx4_fuelselector, number)"}, CodeTexts());
    EXPECT_EQ(2.0, GetVar("kx4_fuelselector"));
    // The two key events are checked in order, because the start sends the tank selector's 6 first
    // and 16383 second. The simulated aircraft acts on the first, so its selector then reads 6.
    ASSERT_EQ(2u, KeyEvents().size());
    EXPECT_EQ(0x101AAu, KeyEvents()[0].id);
    EXPECT_EQ(6u, KeyEvents()[0].value);
    EXPECT_EQ(0x100E7u, KeyEvents()[1].id);
    EXPECT_EQ(16383u, KeyEvents()[1].value);
    EXPECT_EQ(6.0, GetSimVar("FUEL TANK SELECTOR:1"));
}

TEST_F(SystemsModuleTest, BindsTheSimConnectBesideIt) {
    module.Start();
    // GetModuleHandleA with a full path finds a DLL that is already loaded and loads nothing, so a
    // non-null result shows that the start bound this copy.
    HMODULE beside = GetModuleHandleA(BinPath("SimConnect.dll").c_str());
    EXPECT_NE(nullptr, beside);
    EXPECT_EQ(1, simconnect::OpenConnectionCount());
    Frames(1);
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_MapClientEventToSimEvent")) << "the open message arrived";
}

TEST_F(SystemsModuleTest, ServicesOtherThanTheUpdateDoNothing) {
    module.Start();
    // The open message is handled before the records are cleared. Otherwise its set-up calls could
    // be mistaken for the work of a service.
    simconnect::DeliverMessages();
    ClearRecords();
    // The list runs from 0 to 16 without 6, the update service, which is called on its own below
    // to show that the started module does respond to it.
    for (SINT32 service : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) module.Service(service);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(KeyEvents().empty());
    EXPECT_TRUE(simconnect::Calls().empty());
    EXPECT_TRUE(VarWrites("kx4_gmeter").empty());
    module.Service(PANEL_SERVICE_PRE_UPDATE);
    EXPECT_EQ(2u, CodeTexts().size());
}

TEST_F(SystemsModuleTest, StopSendsItsKeyEventAndCloses) {
    Connect();
    // The handle is read while the connection is still open, to be compared with the one that the
    // close call receives.
    uintptr_t handle = simconnect::Connections()[0].handle;
    ClearRecords();
    module.Stop();
    ASSERT_EQ(1u, KeyEvents().size());
    EXPECT_EQ(0x101A4u, KeyEvents()[0].id);
    EXPECT_EQ(1u, KeyEvents()[0].value);
    std::vector<simconnect::Call> closes = simconnect::CallsOf("SimConnect_Close");
    ASSERT_EQ(1u, closes.size());
    EXPECT_EQ(handle, closes[0].connection);
    EXPECT_EQ(1u, simconnect::Calls().size());
    EXPECT_EQ(0, simconnect::OpenConnectionCount());
    // hostCallsBefore is the number of host calls recorded ahead of this SimConnect call. The
    // records were cleared just before the stop, so a count above zero can come only from the stop
    // itself.
    EXPECT_GT(closes[0].hostCallsBefore, 0u) << "the key event goes first";
}

// A new start in the same load opens a new connection, is set up on it
// again, and the table that now holds its points twice (and after many more
// starts, as many times as it has room for) reads the same.
TEST_F(SystemsModuleTest, NewStartInTheSameLoadConnectsAndSetsUpAgain) {
    Connect();
    module.Stop();
    ClearRecords();
    module.Start();
    // The closed connection keeps its place at index 0, so the new one is found at index 1.
    ASSERT_EQ(2u, simconnect::Connections().size());
    uintptr_t second = simconnect::Connections()[1].handle;
    EXPECT_NE(simconnect::Connections()[0].handle, second);
    EXPECT_EQ(std::vector<std::string>{"2 (>L:kx4_fuelselector, number)"}, CodeTexts());
    EXPECT_EQ(2u, KeyEvents().size());
    simconnect::DeliverMessages();
    std::vector<simconnect::Call> maps = simconnect::CallsOf("SimConnect_MapClientEventToSimEvent");
    ASSERT_EQ(1u, maps.size());
    EXPECT_EQ(second, maps[0].connection);
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_RequestDataOnSimObject"));

    // Between the ends the readings fit 40 + 10 * G: 0.5 gives 45, -3 gives 10 and 11 gives 150.
    // Past the ends they are held: -6 would give -20 but reads 0, and 13 would give 170 but reads
    // 160.
    const struct {
        double g;
        const char* written;
    } cases[] = {{1.0, "50.000000"}, {0.5, "45.000000"}, {-6, "0.000000"}, {13, "160.000000"}, {2.0, "60.000000"},
                 {11.0, "150.000000"}, {-3.0, "10.000000"}};
    // The loop body runs for 2 and for 12 starts. Connect and the start above make two, and the
    // ten stop and start pairs after the first pass bring the count to twelve.
    for (int starts = 2; starts <= 12; starts += 10) {
        for (const auto& c : cases) {
            SetSimVar("G FORCE", c.g);
            ClearCalls();
            module.Update();
            // The needle value is the last code that an update executes, and the calls were
            // cleared just before, so back() is this update's write.
            EXPECT_EQ(std::string(c.written) + GMeterCode, CodeTexts().back()) << "G " << c.g << ", " << starts << " starts";
        }
        for (int i = 0; i < 10; ++i) {
            module.Stop();
            module.Start();
        }
    }
}
