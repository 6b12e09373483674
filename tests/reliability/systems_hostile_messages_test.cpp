// Hostile SimConnect messages for the systems module: every id at every size
// from 0 to past the object-data record it reads, each ending at the last
// byte of a readable page. Nothing is read past a message's end, and an
// event or data message too short for its fields changes nothing.
#include <gtest/gtest.h>

#include "hostile_messages.h"
#include "systems_module_fixture.h"

using namespace panelhost;

enum {
    EVENT_END = 24,        // dwData of an event
    OBJECT_DATA_END = 48,  // the voltage of the battery data
};

TEST_F(SystemsModuleTest, EverySizeAndIdIsIgnoredSafely) {
    Connect();
    ASSERT_EQ(1, simconnect::OpenConnectionCount());

    size_t delivered = 0;
    size_t acted = 0;
    for (const hostile::Message& m : hostile::All(OBJECT_DATA_END, 2)) {
        simconnect::ClearCalls();
        ClearKeyEvents();
        simconnect::QueueMessageAtPageEnd(m.bytes.data(), static_cast<DWORD>(m.bytes.size()));
        simconnect::DeliverMessages();
        ++delivered;
        bool effect = !simconnect::Calls().empty() || !KeyEvents().empty();
        bool cut = (m.id == SIMCONNECT_RECV_ID_EVENT && m.bytes.size() < EVENT_END) ||
                   (m.id == SIMCONNECT_RECV_ID_SIMOBJECT_DATA && m.bytes.size() < OBJECT_DATA_END);
        if (cut) {
            ASSERT_FALSE(effect) << "id " << m.id << ", " << m.bytes.size() << " bytes: a cut message acted";
        }
        acted += effect ? 1 : 0;
        module.Frame();
    }
    printf("systems module: %zu hostile messages delivered at a page's end, %zu acted on\n", delivered, acted);
    EXPECT_GT(acted, 0u) << "no whole message reached the module";
    module.Stop();
}
