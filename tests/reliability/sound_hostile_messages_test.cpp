// Hostile SimConnect messages for the sound module: every id at every size
// from 0 to past the event record it reads, each ending at the last byte of
// a readable page. Nothing is read past a message's end, and a message too
// short for the event record changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "hostile_messages.h"
#include "running_sound_fixture.h"

using namespace panelhost;

namespace {

const char* const Watched[] = {"FSSimIsPaused", "FSSoundIsOn", "SoundIsMuted", "ViewSystemStatus"};

size_t WatchedWrites() {
    size_t count = 0;
    for (const char* name : Watched) count += VarWrites(name).size();
    return count;
}

}  // namespace

class SoundHostileMessagesTest : public RunningSoundTest {};

TEST_F(SoundHostileMessagesTest, EverySizeAndIdIsIgnoredSafely) {
    WriteTone("a.wav", 0.2);
    StartRunning("[Config]\nMaxSounds=1\n[Sounds]\nSound00=a.wav\n", true);
    ASSERT_EQ(1, simconnect::OpenConnectionCount()) << "SimConnect is not connected";
    SetVar("ViewSystemMessages", 1);  // a view event would show a box
    SetVar(ControlOf(0), 2);
    module.Frame();

    size_t delivered = 0;
    size_t acted = 0;
    for (const hostile::Message& m : hostile::All(sizeof(SIMCONNECT_RECV_EVENT), 6)) {
        ClearVarWrites();
        ClearMessageBoxes();
        simconnect::QueueMessageAtPageEnd(m.bytes.data(), static_cast<DWORD>(m.bytes.size()));
        simconnect::DeliverMessages();
        ++delivered;
        bool effect = WatchedWrites() != 0 || !MessageBoxes().empty();
        if (m.bytes.size() < sizeof(SIMCONNECT_RECV_EVENT)) {
            ASSERT_FALSE(effect) << "id " << m.id << ", " << m.bytes.size() << " bytes: a cut message acted";
        }
        acted += effect ? 1 : 0;
        // The next frame publishes what a whole event changed; keep going.
        module.Frame();
    }
    printf("sound module: %zu hostile messages delivered at a page's end, %zu acted on\n", delivered, acted);
    EXPECT_GT(acted, 0u) << "no whole event reached the module";
    EXPECT_EQ(1, simconnect::OpenConnectionCount());
}
