// A sound's first load through the real module, fed mutated WAV files: a
// panel of sounds each naming a case file is commanded to play, the mixer
// gets a moment with what loaded, and the panel resets them all before the
// next batch. Every file either loads and plays, or fails with one report of
// the failing step followed by the load report and shows the error flag;
// nothing crashes, hangs, harms the heap or keeps a buffer after the reset.
// KX4_FUZZ_CASES sets the count (./run soak runs the long form),
// KX4_FUZZ_SEED the seed, KX4_FUZZ_REPLAY a file to run alone.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "running_sound_fixture.h"
#include "wav_fuzz.h"

using namespace panelhost;

namespace {

enum {
    SHORT_CASES = 2000,
    BATCH = 50,          // sounds of the panel, one case each
    ERROR_FLAG = 100,
};

const char LoadReport[] = "LSF - Load Sound File Failed\n";

std::string CaseName(int slot) {
    char name[32];
    snprintf(name, sizeof(name), "case_%02d.wav", slot);
    return name;
}

// The step a device-and-file box names ("Location 6"), or 0.
int LocationOf(const std::string& text) {
    size_t at = text.find("\nLocation ");
    return at == std::string::npos ? 0 : atoi(text.c_str() + at + 10);
}

}  // namespace

class WavLoadFuzzTest : public RunningSoundTest {
protected:
    void StartPanel(const std::string& folderPath) {
        std::string ini = "[Config]\nMaxSounds=" + std::to_string(BATCH) + "\nErrorFlag=" + std::to_string(ERROR_FLAG) +
                          "\n[Sounds]\n";
        for (int slot = 0; slot < BATCH; ++slot) {
            char key[16];
            snprintf(key, sizeof(key), "Sound%02d=", slot);
            ini += key + CaseName(slot) + "\n";
        }
        std::string path = folderPath + "\\sound.ini";
        ASSERT_TRUE(WriteTextFile(path, ini));
        ASSERT_TRUE(UseFakeDirectSound(module.Handle()));
        EXPECT_TRUE(simconnect::HideSimConnect(module.Handle()));
        StartGauge(path.c_str());
        module.Frame();
        module.Frame();
        ASSERT_EQ(2u, CountDsCalls(DsCall::Create)) << "the devices did not come up";
    }

    // The problem with one slot's outcome, or "" when it loaded and played or
    // failed with its reports; `box` walks the frame's boxes in slot order.
    std::string Judge(int slot, const std::string& path, size_t* box, std::string* outcome) {
        std::vector<double> writes = VarWrites(ControlOf(slot));
        bool flagged = !writes.empty() && writes.back() == ERROR_FLAG;
        const std::vector<MessageBoxRecord>& boxes = MessageBoxes();
        if (!flagged) {
            if (!writes.empty()) return "control written " + std::to_string(writes.back()) + " without the flag";
            *outcome = "loaded and played";
            return "";
        }
        if (*box >= boxes.size()) return "flag without a report";
        int location = LocationOf(boxes[*box].text);
        if (location < 5 || location > 9) return "unexpected box: " + boxes[*box].text;
        if (*box + 1 >= boxes.size() || boxes[*box + 1].text != LoadReport + path) {
            return "no load report after the step's report";
        }
        *box += 2;
        *outcome = "load refused at step " + std::to_string(location);
        return "";
    }
};

TEST_F(WavLoadFuzzTest, MutatedFilesLoadAndPlayOrFailWithTheLoadReport) {
    const fuzz::Settings settings = fuzz::Begin("wav load fuzz", SHORT_CASES);
    const uint64_t seed = settings.seed;
    const uint64_t cases = settings.cases;
    const bool replaying = settings.replaying;
    const fuzz::Case& replay = settings.replay;
    std::vector<fuzz::SeedFile> seeds = fuzz::SeedFiles();
    fuzz::Run run("module", seed, cases);
    StartPanel(run.Folder());

    for (uint64_t first = 0; first < cases; first += BATCH) {
        int count = static_cast<int>(cases - first < static_cast<uint64_t>(BATCH) ? cases - first : static_cast<uint64_t>(BATCH));
        std::vector<fuzz::Case> batch;
        std::vector<std::string> paths;
        for (int slot = 0; slot < count; ++slot) {
            batch.push_back(replaying ? replay : fuzz::MakeCase(seeds, seed, first + slot));
            paths.push_back(run.Stage(first + slot, batch.back(), CaseName(slot)));
        }
        run.WriteNotes();

        ClearMessageBoxes();
        ClearVarWrites();
        ResetFakeDirectSound();
        for (int slot = 0; slot < count; ++slot) SetVar(ControlOf(slot), 1);
        module.Frame();
        size_t box = 0;
        int played = 0;
        for (int slot = 0; slot < count; ++slot) {
            std::string outcome;
            std::string problem = Judge(slot, paths[slot], &box, &outcome);
            if (problem.empty()) run.Count(outcome);
            if (!problem.empty()) run.Finding(first + slot, batch[slot], problem);
            if (outcome == "loaded and played") ++played;
        }
        if (box != MessageBoxes().size()) run.Finding(first, batch[0], "boxes beyond the failed loads' reports");
        int started = 0;
        for (const DsCallRecord& call : DsCallsOf(DsCall::Play)) started += call.result == S_OK ? 1 : 0;
        if (started != played) run.Finding(first, batch[0], "a sound that loaded did not start");

        WaitingFrame();  // the mixer plays what loaded
        for (int slot = 0; slot < count; ++slot) SetVar(ControlOf(slot), 10);
        module.Frame();
        if (LiveFakeBuffers() != 0) run.Finding(first, batch[0], "buffers kept after every sound was reset");
        if (!fuzz::HeapsIntact()) run.Finding(first, batch[0], "heap damaged in this batch");
    }
    printf("%s", run.Summary().c_str());
    EXPECT_TRUE(run.Findings().empty()) << run.Summary();
}

// Found by this fuzzing before formats were checked (seed 0x6b7834fa5eed,
// cases 400 to 449): among those files, the rates below made Wine's mixing
// thread divide by zero a moment after the buffers were created, and the
// process ended. Each is now refused with its reports, and the mixer runs on.
TEST_F(WavLoadFuzzTest, TheRatesThatCrashedTheMixerAreRefused) {
    const wav::FormatFields cases[] = {
        {1, 1, 0x00FFFFFF, 132300, 3, 24}, {0x11, 1, 0x00FFFFFF, 11100, 512, 4}, {1, 2, 0, 88200, 4, 16},
        {1, 2, 1, 384000, 8, 32},          {7, 1, 0xFFFFFFFF, 8000, 1, 8},       {1, 1, 0x80000000, 132300, 3, 24},
    };
    fuzz::Run run("crash_rates", 0, sizeof(cases) / sizeof(cases[0]));
    StartPanel(run.Folder());
    ClearMessageBoxes();
    ClearVarWrites();
    std::vector<std::string> paths;
    int slot = 0;
    for (const wav::FormatFields& c : cases) {
        fuzz::Case file = {wav::Riff("WAVE", wav::Chunk("fmt ", wav::FmtOf(c)) + wav::Chunk("data", wav::Pattern(900))), ""};
        paths.push_back(run.Stage(slot, file, CaseName(slot)));
        SetVar(ControlOf(slot), 1);
        ++slot;
    }
    module.Frame();
    size_t box = 0;
    for (int i = 0; i < slot; ++i) {
        SCOPED_TRACE(paths[i]);
        std::string outcome;
        EXPECT_EQ("", Judge(i, paths[i], &box, &outcome));
        EXPECT_EQ("load refused at step 6", outcome);
    }
    EXPECT_EQ(0u, CountDsCalls(DsCall::CreateSecondaryBuffer));
    for (int frame = 0; frame < 20; ++frame) WaitingFrame();  // the mixer runs on
    EXPECT_EQ(0, LiveFakeBuffers());
}
