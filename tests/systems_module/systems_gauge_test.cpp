// Tarnwing as a gauge module: its records, its gauge and services, its start
// and stop, and how it binds SimConnect.dll beside it.
#include <gtest/gtest.h>

#include "module_records.h"
#include "raw_record.h"
#include "systems_module_fixture.h"

using namespace panelhost;
using namespace systems_test;

TEST_F(SystemsModuleTest, RecordsHaveTheHostsShape) {
    ASSERT_NO_FATAL_FAILURE(ExpectModuleRecords(module, {"QM_Tarnwing_SystemWatch", 98, 0, 1}));

    GAUGEHDR* gauge = module.Gauge();
    PELEMENT_HEADER root = *gauge->elementsList;
    EXPECT_EQ(nullptr, root->failureRecord);
    ASSERT_NE(nullptr, root->nextElement);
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
    EXPECT_EQ(0.0, needle->valueCallback(nullptr));
}

// The records as the simulator reads them: byte offsets of its SDK, not our
// declarations. Fields the module does not set hold zeros.
TEST_F(SystemsModuleTest, RecordsReadBackAtTheSimulatorsOffsets) {
    const GAUGEHDR* gauge = module.Gauge();
    // The function pointer is turned into a plain address, because the raw read gives only the
    // bytes stored at that offset.
    EXPECT_EQ(reinterpret_cast<const void*>(gauge->gaugeCallback), raw::Pointer(gauge, raw::HeaderCallback));
    EXPECT_EQ(0u, raw::Read<uint64_t>(gauge, raw::HeaderUserData)) << "user data: 8 bytes on 64-bit";
    EXPECT_EQ(nullptr, raw::Pointer(gauge, raw::HeaderParameters));
    // A result equal to the end of the range means no byte in it was set; a stray value would give
    // its own, smaller offset.
    EXPECT_EQ(raw::HeaderSize, raw::FirstNonZero(gauge, raw::HeaderUsage, raw::HeaderSize));
    EXPECT_EQ(raw::HeaderBytes, raw::FirstNonZero(gauge, raw::HeaderSize, raw::HeaderBytes)) << "size, user area, flags";

    const void* root = *gauge->elementsList;
    EXPECT_EQ(0u, raw::Read<uint32_t>(root, 0));
    EXPECT_EQ(gauge, raw::Pointer(root, raw::ElementGauge));
    EXPECT_EQ(1u, raw::Read<uint32_t>(root, raw::ElementImageFlags));
    // The scan starts 4 bytes on, past the flags just found to be 1, which would otherwise stop it
    // at once.
    EXPECT_EQ(raw::ElementBytes, raw::FirstNonZero(root, raw::ElementImageFlags + 4, raw::ElementBytes));
    const void* const* children = static_cast<const void* const*>(raw::Pointer(root, raw::ElementNext));
    const void* needle = children[0];
    EXPECT_EQ(1u, raw::Read<uint32_t>(needle, 0));
    EXPECT_EQ(0x83u, raw::Read<uint32_t>(needle, raw::ElementImageFlags));
    EXPECT_EQ(raw::NeedleCallback, raw::FirstNonZero(needle, raw::ElementImageFlags + 4, raw::NeedleCallback))
        << "no source variable (number 0) and no needle fields";
    ASSERT_NE(nullptr, raw::Pointer(needle, raw::NeedleCallback));
    // The callback address is the only thing set in the needle's own part, so the zeros must
    // resume one pointer after it and run to the end of the record.
    EXPECT_EQ(raw::NeedleBytes, raw::FirstNonZero(needle, raw::NeedleCallback + sizeof(void*), raw::NeedleBytes));

    // The empty list: a parent, an end-of-parent and an end-of-list record.
    const uint8_t* areas = static_cast<const uint8_t*>(raw::Pointer(gauge, raw::HeaderMouseList));
    ASSERT_NE(nullptr, areas);
    const uint32_t kinds[] = {1, 3, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The records lie in one block, so record i begins i strides from the first.
        const uint8_t* record = areas + i * raw::MouseStride;
        EXPECT_EQ(kinds[i], raw::Read<uint32_t>(record, 0));
        EXPECT_EQ(20u, raw::FirstNonZero(record, 4, 20)) << "box";
        // The cursor is the one field after the kind that is not zero: -1 sets all of its four
        // bytes. The zero scans therefore cover 4 to 20 and 24 to the stride, on either side of
        // it.
        EXPECT_EQ(-1, raw::Read<int32_t>(record, 20)) << "cursor";
        EXPECT_EQ(raw::MouseStride, raw::FirstNonZero(record, 24, raw::MouseStride));
    }
}

// The host walks the list as the simulator does and accepts it.
TEST_F(SystemsModuleTest, HostReadsTheMouseListWithItsClosingRecords) {
    ASSERT_TRUE(module.Install()) << module.LoadError();
    const MouseAreaList& areas = module.MouseAreas();
    EXPECT_TRUE(areas.valid) << areas.problem;
    // Asserted, so that a short list ends the test before the indexing below runs past the vector.
    ASSERT_EQ(3u, areas.records.size());
    EXPECT_EQ(MOUSE_RECT_PARENT, areas.records[0].rectType);
    EXPECT_EQ(MOUSE_RECT_END_PARENT, areas.records[1].rectType);
    EXPECT_EQ(MOUSE_RECT_EOL, areas.records[2].rectType);
}

// At every update the host calls the needle's value callback from its place
// in the needle record; with source variable 0 it looks nothing up.
TEST_F(SystemsModuleTest, NeedleCallbackIsCalledAtItsPlaceOnEveryUpdate) {
    StartGauge();
    // Starting the gauge may already have called the needle. With those records dropped, three
    // updates must give exactly three.
    ClearRecords();
    Updates(3);
    const void* root = *module.Gauge()->elementsList;
    // The needle's address is taken by raw offset too, so the comparison does not lean on the
    // declared structure.
    const void* needle = static_cast<const void* const*>(raw::Pointer(root, raw::ElementNext))[0];
    ASSERT_EQ(3u, NeedleCalls().size());
    for (const NeedleCallRecord& call : NeedleCalls()) {
        EXPECT_EQ(needle, call.needle);
        EXPECT_EQ(0u, call.sourceVar);
        EXPECT_EQ(0.0, call.value);
    }
    EXPECT_EQ(0u, CountCalls(PANELS_LOOKUP_VAR));
}

// The parameter text reaches the place the simulator writes it on 64-bit.
TEST_F(SystemsModuleTest, ParameterStringIsWrittenAtItsPlace) {
    module.SetParameters("kx4 systems, test");
    const char* written = static_cast<const char*>(raw::Pointer(module.Gauge(), raw::HeaderParameters));
    ASSERT_NE(nullptr, written);
    EXPECT_STREQ("kx4 systems, test", written);
    EXPECT_EQ(0u, raw::Read<uint64_t>(module.Gauge(), raw::HeaderUserData)) << "nothing spilled into user data";
}

TEST_F(SystemsModuleTest, GaugeRoutinesForwardTheRootElement) {
    GAUGEHDR* gauge = module.Gauge();
    // The host logs forwarded arguments as text, so the root's address is printed in the same form
    // to compare with it.
    char root[32];
    snprintf(root, sizeof(root), "%p", static_cast<void*>(*gauge->elementsList));
    gauge->queryRoutine();
    // 0x1234 is a made-up handle: it only has to come out of the forward unchanged, as the second
    // value in the text.
    gauge->installRoutine(reinterpret_cast<void*>(0x1234));
    gauge->initializeRoutine();
    gauge->updateRoutine();
    gauge->generateRoutine(3);
    gauge->drawRoutine();
    gauge->killRoutine();
    char install[64], generate[64];
    snprintf(install, sizeof(install), "%s %p", root, reinterpret_cast<void*>(0x1234));
    snprintf(generate, sizeof(generate), "%s 3", root);
    // The rows stand in the order of the calls above, and row i is compared with logged call i.
    // Their strings are copied here, so the two buffers must be filled before this point. Only
    // install and generate carry a second value after the root.
    const struct {
        int entry;
        std::string text;
    } expected[] = {{PANELS_ELEMENT_LIST_QUERY, root},       {PANELS_ELEMENT_LIST_INSTALL, install},
                    {PANELS_ELEMENT_LIST_INITIALIZE, root},  {PANELS_ELEMENT_LIST_UPDATE, root},
                    {PANELS_ELEMENT_LIST_GENERATE, generate}, {PANELS_ELEMENT_LIST_PLOT, root},
                    {PANELS_ELEMENT_LIST_KILL, root}};
    ASSERT_EQ(7u, Calls().size());
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(expected[i].entry, Calls()[i].entry);
        EXPECT_EQ(expected[i].text, Calls()[i].text);
    }
}

TEST_F(SystemsModuleTest, StartOpensWithTheModulePathAndSetsUp) {
    module.Start();
    std::vector<simconnect::Call> calls = simconnect::Calls();
    // Right after the start there are just the open and one dispatch. Mapping events and
    // requesting data wait until the open message has been handled.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("SimConnect_Open", calls[0].function);
    EXPECT_EQ("\"" + ModulePath() + "\", 0, 0, 0, -1", calls[0].args);
    EXPECT_EQ(S_OK, calls[0].result);
    EXPECT_EQ("SimConnect_CallDispatch", calls[1].function);
    EXPECT_EQ(calls[0].connection, calls[1].connection);
    // The callback's address in the middle of the arguments can differ from load to load, so only
    // the last three characters are compared.
    EXPECT_EQ(", 0", calls[1].args.substr(calls[1].args.size() - 3)) << "no context";

    EXPECT_EQ(std::vector<std::string>{"2 (>L:kx4_fuelselector, number)"}, CodeTexts());
    EXPECT_EQ(2.0, GetVar("kx4_fuelselector"));
    // The order counts as well as the number: the two events are checked by their index.
    ASSERT_EQ(2u, KeyEvents().size());
    EXPECT_EQ(0x101AAu, KeyEvents()[0].id);
    EXPECT_EQ(6u, KeyEvents()[0].value);
    EXPECT_EQ(0x100E7u, KeyEvents()[1].id);
    EXPECT_EQ(16383u, KeyEvents()[1].value);
    // The simulator's selector agrees with the 6 sent in the first key event, while the module's
    // own variable holds 2. The two are separate values and must not be merged.
    EXPECT_EQ(6.0, GetSimVar("FUEL TANK SELECTOR:1"));
}

TEST_F(SystemsModuleTest, BindsTheSimConnectBesideIt) {
    module.Start();
    // GetModuleHandleA only finds libraries that are already loaded and loads nothing itself, so a
    // handle here shows that the start brought in the one at this path.
    HMODULE beside = GetModuleHandleA(BinPath("SimConnect.dll").c_str());
    EXPECT_NE(nullptr, beside);
    EXPECT_EQ(1, simconnect::OpenConnectionCount());
    // One frame gives the module the chance to receive the open message, and the mapping is made
    // only in answer to it.
    Frames(1);
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_MapClientEventToSimEvent")) << "the open message arrived";
}

TEST_F(SystemsModuleTest, ServicesOtherThanTheUpdateDoNothing) {
    module.Start();
    // The open message is handled first, so that the calls it causes do not count against the
    // services below.
    simconnect::DeliverMessages();
    ClearRecords();
    // 6 is left out of the list because it is the update service, which is called on its own
    // afterwards.
    for (SINT32 service : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) module.Service(service);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(KeyEvents().empty());
    EXPECT_TRUE(simconnect::Calls().empty());
    EXPECT_TRUE(VarWrites("kx4_gmeter").empty());
    module.Service(PANEL_SERVICE_PRE_UPDATE);
    // The update does run: one text reads the G load and one writes the meter.
    EXPECT_EQ(2u, CodeTexts().size());
}

TEST_F(SystemsModuleTest, StopSendsItsKeyEventAndCloses) {
    Connect();
    // The handle is noted while the connection is open, to check later that this very connection
    // was closed.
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
    // The records were cleared just before the stop, so a count above 0 can only come from host
    // calls the stop made ahead of the close.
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
    // The list of connections keeps closed ones, even across ClearRecords, so the first start
    // stays at index 0 and the new one is at 1.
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

    // The expected text is 10 * G + 40 with G held to -4..12. So 0.5 gives 45, -6 is read as -4
    // and gives 0, and 13 is read as 12 and gives 160.
    const struct {
        double g;
        const char* written;
    } cases[] = {{1.0, "50.000000"}, {0.5, "45.000000"}, {-6, "0.000000"}, {13, "160.000000"}, {2.0, "60.000000"},
                 {11.0, "150.000000"}, {-3.0, "10.000000"}};
    // Two passes: the first after 2 starts, the second after the ten more made at the end of the
    // first pass, which makes 12.
    for (int starts = 2; starts <= 12; starts += 10) {
        for (const auto& c : cases) {
            SetSimVar("G FORCE", c.g);
            ClearCalls();
            module.Update();
            // An update reads the G load before it writes the meter, so the last text is the
            // write.
            EXPECT_EQ(std::string(c.written) + GMeterCode, CodeTexts().back()) << "G " << c.g << ", " << starts << " starts";
        }
        for (int i = 0; i < 10; ++i) {
            module.Stop();
            module.Start();
        }
    }
}
