// Stop and start cycles of the sound module in one load, with sounds playing
// and SimConnect connected at every stop: the process's open handles and
// committed memory stay flat. KX4_LIFECYCLE_CYCLES sets the count (./run
// soak runs 1000).
#include <gtest/gtest.h>

#include <stdio.h>

#include "resource_watch.h"
#include "running_sound_fixture.h"
#include "wav_fuzz.h"

using namespace panelhost;

enum {
    SHORT_CYCLES = 100,
    WARM_UP_CYCLES = 10,     // Wine's audio and the host's records settle first
    SOUNDS = 4,
    HANDLE_SLACK = 4,        // Wine's mixer threads may come and go
    BYTES_PER_CYCLE = 256,   // less than any record the module allocates in a cycle
    MEMORY_SLACK = 512 * 1024,
};

class SoundLifecycleTest : public RunningSoundTest {
protected:
    // One cycle from a stopped module: start, load, connect, play every sound.
    void UpAndPlaying() {
        module.Start();
        module.Frame();
        module.Frame();
        for (int i = 0; i < SOUNDS; ++i) SetVar(ControlOf(i), i % 2 ? 2 : 1);
        module.Frame();
    }
    // The host's own records of a cycle, so that only the module's use counts.
    static void ForgetRecords() {
        ClearCalls();
        ClearVarWrites();
        ClearMessageBoxes();
        ClearKeyEvents();
        ClearSleeps();
        simconnect::Reset();
    }
};

TEST_F(SoundLifecycleTest, StopStartCyclesLeaveHandlesAndMemoryFlat) {
    const uint64_t cycles = fuzz::EnvNumber("KX4_LIFECYCLE_CYCLES", SHORT_CYCLES);
    std::string ini = "[Config]\nMaxSounds=" + std::to_string(SOUNDS) + "\n[Sounds]\n";
    for (int i = 0; i < SOUNDS; ++i) {
        WriteTone(std::to_string(i) + ".wav", 2.0);
        ini += "Sound0" + std::to_string(i) + "=" + std::to_string(i % 3) + ".wav\n";  // two share a file
    }
    StartRunning(ini, true);
    for (int i = 0; i < SOUNDS; ++i) SetVar(ControlOf(i), 2);
    module.Frame();

    ResourceWatch before;
    size_t notConnected = 0;
    size_t notPlaying = 0;
    for (uint64_t cycle = 0; cycle < cycles + WARM_UP_CYCLES; ++cycle) {
        if (cycle == WARM_UP_CYCLES) before = ResourceWatch::Now();
        module.Stop();
        ASSERT_EQ(0, simconnect::OpenConnectionCount()) << "cycle " << cycle << ": the stop left SimConnect open";
        ForgetRecords();
        UpAndPlaying();
        if (simconnect::OpenConnectionCount() != 1) ++notConnected;
        for (int i = 0; i < SOUNDS; ++i) notPlaying += GetVar(ControlOf(i)) == 0 || GetVar(ControlOf(i)) > 2 ? 1 : 0;
    }
    ResourceWatch after = ResourceWatch::Now();
    printf("sound module: %llu stop/start cycles with %d sounds playing and SimConnect connected: %s\n",
           static_cast<unsigned long long>(cycles), SOUNDS, after.Since(before, cycles).c_str());
    printf("  cycles not connected: %zu, sounds not playing after a start: %zu, boxes: %zu\n", notConnected,
           notPlaying, MessageBoxes().size());

    EXPECT_EQ(0u, notConnected);
    EXPECT_EQ(0u, notPlaying);
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_LE(after.handles, before.handles + HANDLE_SLACK) << after.Since(before, cycles);
    EXPECT_LE(after.pagefileBytes, before.pagefileBytes + MEMORY_SLACK + cycles * BYTES_PER_CYCLE)
        << after.Since(before, cycles);
}
