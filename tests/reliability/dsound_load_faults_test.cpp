// DirectSound failing under load: a running panel of 100 sounds (one-shots
// and loops, many sharing a file, continuous volume, pan and rate variables
// moving) while the host's DirectSound fails calls at random, loses buffers
// and refuses restores for a while, then no more. The tick runs at every
// frame, every sound that fails has its report and no box opens inside
// another; once the failures stop, every sound plays again when the panel
// resets and commands it, and stopping the module frees every object.
// KX4_LOAD_FRAMES sets the length of the failing stretch (./run soak).
#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include "running_sound_fixture.h"
#include "wav_fuzz.h"

using namespace panelhost;

namespace {

enum {
    SOUNDS = 100,
    FILES = 40,           // sound i plays file i % FILES: 60 sounds share a file
    ERROR_FLAG = 100,
    FAILURE_PERCENT = 6,  // of all DirectSound calls while failing
    SHORT_FRAMES = 400,
    SEED = 0x10AD,
};

// Sound i's command: one-shots, loops, and both with their inputs.
int CommandOf(int i) {
    static const int commands[] = {1, 2, 7, 8};
    return commands[i % 4];
}

std::string FileOf(int i) { return "tone" + std::to_string(i % FILES) + ".wav"; }

std::string Var(const char* kind, int i) { return std::string("load_") + kind + "_" + std::to_string(i); }

}  // namespace

class DsoundLoadFaultsTest : public RunningSoundTest {
protected:
    void StartPanel() {
        std::string ini = "[Config]\nMaxSounds=" + std::to_string(SOUNDS) + "\nErrorFlag=" +
                          std::to_string(ERROR_FLAG) + "\n[Sounds]\n";
        std::string volumes = "[Volume_Variables]\n";
        std::string pans = "[Pan_Variables]\n";
        std::string rates = "[Frequency_Variables]\n";
        for (int i = 0; i < SOUNDS; ++i) {
            char key[16];
            snprintf(key, sizeof(key), "%02d=", i);
            ini += "Sound" + std::string(key) + FileOf(i) + "\n";
            if (i % 3 == 0) volumes += "Lvar" + std::string(key) + Var("volume", i) + "\n";
            if (i % 3 == 1) pans += "Lvar" + std::string(key) + Var("pan", i) + "\n";
            if (i % 5 == 2) rates += "Lvar" + std::string(key) + Var("rate", i) + "\n";
        }
        for (int f = 0; f < FILES; ++f) WriteTone("tone" + std::to_string(f) + ".wav", 0.15 + 0.01 * f);
        ASSERT_TRUE(UseFakeDirectSound(module.Handle()));
        FailDsCallsAtRandom(SEED, FAILURE_PERCENT, false);
        SetTimerFiresInBox(2);  // a box's modal loop dispatches the timer
        StartRunning(ini + volumes + pans + rates);
    }

    // The panel's side of one frame: commands for idle sounds, a reset for
    // failed ones, and the continuous variables moving.
    void Drive(int frame) {
        for (int i = 0; i < SOUNDS; ++i) {
            double control = GetVar(ControlOf(i));
            if (control == ERROR_FLAG) {
                if ((frame + i) % 7 == 0) SetVar(ControlOf(i), 10);
            } else if (control == 0 || (frame + i) % 50 == 0) {
                SetVar(ControlOf(i), CommandOf(i));
            }
            if (i % 3 == 0) SetVar(Var("volume", i), -((frame * 37 + i * 11) % 3000));
            if (i % 3 == 1) SetVar(Var("pan", i), ((frame * 53 + i) % 20001) - 10000);
            if (i % 5 == 2) SetVar(Var("rate", i), frame % 9 == 0 ? 0 : 11025 + (frame * 97 + i) % 30000);
        }
    }

    // Whether sound i's file or control shows in one of the boxes since `from`.
    static bool Reported(int i, size_t from, const std::string& path) {
        for (size_t b = from; b < MessageBoxes().size(); ++b) {
            if (MessageBoxes()[b].text.find(path) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(DsoundLoadFaultsTest, AHundredSoundsRideOutFailingDirectSoundAndPlayAfterwards) {
    const uint64_t failingFrames = fuzz::EnvNumber("KX4_LOAD_FRAMES", SHORT_FRAMES);
    StartPanel();

    size_t ticksMissed = 0;
    size_t unreported = 0;
    size_t flagged = 0;
    std::vector<bool> wasFlagged(SOUNDS, false);
    size_t boxesBefore = 0;  // boxes up to the frame before the last
    for (uint64_t frame = 0; frame < failingFrames; ++frame) {
        Drive(static_cast<int>(frame));
        ClearCalls();
        ClearVarWrites();
        size_t boxesAtStart = MessageBoxes().size();
        module.Frame();
        if (TickCount() != 1) ++ticksMissed;
        // A sound that shows the flag has had its report in this frame or
        // the one before (a failure inside a command flags the next frame).
        for (int i = 0; i < SOUNDS; ++i) {
            bool isFlagged = GetVar(ControlOf(i)) == ERROR_FLAG;
            if (isFlagged && !wasFlagged[i]) {
                ++flagged;
                if (!Reported(i, boxesBefore, folder.Path(FileOf(i)))) ++unreported;
            }
            wasFlagged[i] = isFlagged;
        }
        boxesBefore = boxesAtStart;
    }
    const RandomFailureCounts failures = RandomFailures();
    size_t boxesWhileFailing = MessageBoxes().size();

    // No more failures: every sound is reset and commanded, and plays.
    FailDsCallsAtRandom(SEED, 0);
    for (int i = 0; i < SOUNDS; ++i) SetVar(ControlOf(i), 10);
    module.Frame();
    ClearMessageBoxes();
    ResetFakeDirectSound();
    ClearVarWrites();
    for (int i = 0; i < SOUNDS; ++i) SetVar(ControlOf(i), CommandOf(i));
    module.Frame();
    std::set<int> flaggedAfter;
    for (int i = 0; i < SOUNDS; ++i) {
        for (double value : VarWrites(ControlOf(i))) {
            if (value == ERROR_FLAG) flaggedAfter.insert(i);
        }
    }
    size_t started = 0;
    for (const DsCallRecord& call : DsCallsOf(DsCall::Play)) started += call.result == S_OK ? 1 : 0;
    module.Frame();
    for (int i = 0; i < SOUNDS; ++i) {
        if (GetVar(ControlOf(i)) == ERROR_FLAG) flaggedAfter.insert(i);
    }

    printf("dsound load faults: %llu failing frames, %d%% of calls failing, seed 0x%x\n",
           static_cast<unsigned long long>(failingFrames), FAILURE_PERCENT, SEED);
    for (int call = 0; call < static_cast<int>(DsCall::Count); ++call) {
        if (failures.failed[call] != 0) {
            printf("  %s failed: %llu\n", DsCallName(static_cast<DsCall>(call)),
                   static_cast<unsigned long long>(failures.failed[call]));
        }
    }
    printf("  buffers lost: %llu\n  boxes: %zu, sounds flagged: %zu, flagged without a report: %zu\n",
           static_cast<unsigned long long>(failures.lost), boxesWhileFailing, flagged, unreported);
    printf("  frames without a tick: %zu, most boxes open at once: %d\n", ticksMissed, MostBoxesOpenAtOnce());
    printf("  afterwards: %zu starts, %zu sounds still failing, %zu boxes\n", started, flaggedAfter.size(),
           MessageBoxes().size());

    EXPECT_GT(failures.failed[static_cast<int>(DsCall::CreateSecondaryBuffer)], 0u) << "the run failed no load";
    EXPECT_GT(failures.lost, 0u);
    EXPECT_EQ(0u, ticksMissed);
    EXPECT_EQ(0u, unreported);
    EXPECT_GT(flagged, 0u);
    EXPECT_EQ(1, MostBoxesOpenAtOnce()) << "a box opened while another was open";
    EXPECT_TRUE(flaggedAfter.empty()) << flaggedAfter.size() << " sounds stayed dead, the first " << *flaggedAfter.begin();
    EXPECT_EQ(0u, MessageBoxes().size()) << MessageBoxes().front().text;
    EXPECT_GE(started, static_cast<size_t>(FILES)) << "every file's sound started";

    module.Stop();
    EXPECT_EQ(0, LiveFakeBuffers()) << "buffers left after the module stopped";
    EXPECT_EQ(0, LiveFakeDevices()) << "devices left after the module stopped";
}
