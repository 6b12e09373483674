// Stop and start cycles of the systems module in one load, SimConnect
// connected and the battery subscribed at every stop: the process's open
// handles and committed memory stay flat. KX4_LIFECYCLE_CYCLES sets the
// count (./run soak runs 1000).
#include <gtest/gtest.h>

#include <stdio.h>

#include "resource_watch.h"
#include "systems_module_fixture.h"
#include "wav_fuzz.h"

using namespace panelhost;

enum {
    SHORT_CYCLES = 200,
    WARM_UP_CYCLES = 10,
    HANDLE_SLACK = 4,
    BYTES_PER_CYCLE = 256,
    MEMORY_SLACK = 512 * 1024,
};

TEST_F(SystemsModuleTest, StopStartCyclesLeaveHandlesAndMemoryFlat) {
    const uint64_t cycles = fuzz::EnvNumber("KX4_LIFECYCLE_CYCLES", SHORT_CYCLES);
    Connect();
    Frames(2);

    ResourceWatch before;
    size_t notSubscribed = 0;
    for (uint64_t cycle = 0; cycle < cycles + WARM_UP_CYCLES; ++cycle) {
        if (cycle == WARM_UP_CYCLES) before = ResourceWatch::Now();
        module.Stop();
        ASSERT_EQ(0, simconnect::OpenConnectionCount()) << "cycle " << cycle << ": the stop left SimConnect open";
        ClearCalls();
        ClearVarWrites();
        ClearKeyEvents();
        simconnect::Reset();
        module.Start();
        Frames(2);  // the open message arrives; the battery is subscribed
        if (simconnect::CountCalls("SimConnect_RequestDataOnSimObject") != 1) ++notSubscribed;
    }
    ResourceWatch after = ResourceWatch::Now();
    printf("systems module: %llu stop/start cycles with SimConnect connected: %s\n",
           static_cast<unsigned long long>(cycles), after.Since(before, cycles).c_str());
    printf("  cycles without the battery subscription: %zu\n", notSubscribed);

    EXPECT_EQ(0u, notSubscribed);
    EXPECT_LE(after.handles, before.handles + HANDLE_SLACK) << after.Since(before, cycles);
    EXPECT_LE(after.pagefileBytes, before.pagefileBytes + MEMORY_SLACK + cycles * BYTES_PER_CYCLE)
        << after.Since(before, cycles);
    module.Stop();
}
