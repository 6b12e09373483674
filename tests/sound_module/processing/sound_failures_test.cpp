// A sound that fails: a WAV file that cannot be loaded, a start that
// DirectSound refuses, a volume or pan that cannot be set or read in the
// middle of a command. Each shows its box once per failure, and the control
// variable shows the error flag at every frame until the panel writes 10.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "running_sound_fixture.h"

using namespace panelhost;

namespace {

using Values = std::vector<double>;

const HRESULT Refused = DSERR_BUFFERLOST;  // any DirectSound failure
const char RefusedLines[] = "DirectSound Error\nFacility 2168\nError ID 150\n";

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

class SoundFailuresTest : public RunningSoundTest {
protected:
    // `count` sounds, sound i playing file i.wav (a long tone) unless `files`
    // names others; the host's DirectSound.
    void Start(int count, const std::string& config = "", const std::vector<std::string>& files = {}) {
        std::string ini = "[Config]\nMaxSounds=" + std::to_string(count) + "\n" + config + "[Sounds]\n";
        for (int i = 0; i < count; ++i) {
            std::string file = i < static_cast<int>(files.size()) ? files[i] : std::to_string(i) + ".wav";
            if (i >= static_cast<int>(files.size())) WriteTone(file, 5.0);
            char key[16];
            snprintf(key, sizeof(key), "Sound%02d=", i);
            ini += key + file + "\n";
        }
        ASSERT_TRUE(UseFakeDirectSound(module.Handle()));
        StartRunning(ini);
        ASSERT_EQ(2u, CountDsCalls(DsCall::Create)) << "the devices did not come up";
        ClearVarWrites();
    }

    std::vector<DsCallRecord> Command(int index, double command) {
        SetVar(ControlOf(index), command);
        ClearVarWrites();
        return Frame();
    }

    static Values Written(int index) { return VarWrites(ControlOf(index)); }
    std::string Caption() const { return BinPath("kx4_sound.gau"); }
    size_t Boxes() const { return MessageBoxes().size(); }
    // The boxes shown since `from`, their texts.
    std::vector<std::string> BoxesSince(size_t from) const {
        std::vector<std::string> texts;
        for (size_t i = from; i < MessageBoxes().size(); ++i) texts.push_back(MessageBoxes()[i].text);
        return texts;
    }
};

TEST_F(SoundFailuresTest, AMissingFileShowsItsBoxAndTheErrorFlagUntilReset) {
    Start(1, "ErrorFlag=100\n", {"missing.wav"});
    std::string path = folder.Path("missing.wav");

    std::vector<DsCallRecord> calls = Command(0, 1);
    EXPECT_EQ(Values{100}, Written(0));
    EXPECT_EQ(0u, CountOf(calls, DsCall::CreateSecondaryBuffer));
    std::vector<std::string> boxes = BoxesSince(0);
    ASSERT_EQ(2u, boxes.size()) << "expected the file's box and the load box";
    EXPECT_NE(std::string::npos, boxes[0].find("\nLocation 5\nFile " + path)) << boxes[0];
    EXPECT_EQ("LSF - Load Sound File Failed\n" + path, boxes[1]);
    EXPECT_EQ(Caption(), MessageBoxes()[1].caption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING | MB_OK), MessageBoxes()[1].flags);

    // Whatever the panel writes, the flag comes back at every frame, silently.
    for (double command : {1.0, 1.0, 2.0, 12.0, 0.0, 13.0, 9.0}) {
        SCOPED_TRACE(command);
        calls = Command(0, command);
        EXPECT_EQ(Values{100}, Written(0));
        EXPECT_TRUE(calls.empty());
    }
    EXPECT_EQ(2u, Boxes());

    Command(0, 10);
    EXPECT_EQ(Values{0}, Written(0));
    ClearVarWrites();
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(Values{}, Written(0)) << "the flag came back after the reset";

    // Tried again after the reset: the file is looked for afresh, so both
    // boxes show again while it is still missing, and it plays once it exists.
    Command(0, 1);
    EXPECT_EQ(Values{100}, Written(0));
    boxes = BoxesSince(2);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("\nLocation 5\nFile " + path)) << boxes[0];
    EXPECT_EQ("LSF - Load Sound File Failed\n" + path, boxes[1]);

    WriteTone("missing.wav", 1.0);
    Command(0, 10);
    calls = Command(0, 1);
    EXPECT_EQ(1u, CountOf(calls, DsCall::CreateSecondaryBuffer));
    EXPECT_EQ(1u, CountOf(calls, DsCall::Play));
    EXPECT_EQ(Values{}, Written(0)) << "playing: the variable keeps 1";
    EXPECT_EQ(4u, Boxes());
}

// A start that DirectSound refuses: the command's box at once, the sound
// released, the flag from that frame on; 10 lets the next command load the
// file afresh and play it.
TEST_F(SoundFailuresTest, ARefusedStartShowsTheCommandsBoxAndReleasesTheSound) {
    Start(4);
    struct Case {
        double command;
        const char* message;
    } cases[] = {
        {1, "Play Sound Failed\n"},
        {2, "PL - Play Sound Failed\n"},
        {7, "PB7 - Play Sound Failed\n"},
        {8, "PB8 - Play Sound Failed\n"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        size_t boxesBefore = Boxes();
        int liveBefore = LiveFakeBuffers();
        FailDsCall(DsCall::Play, Refused, 1);
        std::vector<DsCallRecord> calls = Command(index, c.command);
        EXPECT_EQ(1u, CountOf(calls, DsCall::CreateSecondaryBuffer));
        EXPECT_EQ((std::vector<std::string>{c.message + folder.Path(std::to_string(index) + ".wav")}),
                  BoxesSince(boxesBefore));
        EXPECT_EQ(Caption(), MessageBoxes().back().caption);
        EXPECT_EQ(Values{-1}, Written(index)) << "no flag in the frame of the failure";
        EXPECT_EQ(liveBefore, LiveFakeBuffers()) << "the sound was not released";

        ClearVarWrites();
        calls = Frame();
        EXPECT_EQ(Values{-1}, Written(index));
        EXPECT_TRUE(calls.empty());

        Command(index, 10);
        EXPECT_EQ(Values{0}, Written(index));
        calls = Command(index, c.command);
        EXPECT_EQ(1u, CountOf(calls, DsCall::CreateSecondaryBuffer));
        EXPECT_EQ(1u, CountOf(calls, DsCall::Play));
        EXPECT_EQ(boxesBefore + 1, Boxes());
        SetVar(ControlOf(index), 13);  // left playing, without further calls
        ++index;
    }
}

// A failure reported in the middle of a command releases the sound, and the
// command ends there: its later steps are not carried out, the control
// variable is left as it is, and the flag shows from the next frame on.
TEST_F(SoundFailuresTest, AFailureInsideACommandEndsTheCommand) {
    Start(9);
    struct Case {
        const char* name;
        double command;
        DsCall failing;
        std::vector<DsCall> notMade;      // calls the command would have made later
        std::vector<const char*> unwritten;  // variables it would have written later
        bool setVolumeBox;                // command 8's own box besides the report
    } cases[] = {
        {"start published, pan unread", 1, DsCall::GetPan, {}, {"kvz_pan_played", "kvz_loop_played"}, false},
        {"volume of 7", 7, DsCall::SetVolume, {DsCall::Play}, {"kvz_volume_played"}, false},
        {"pan of 7", 7, DsCall::SetPan, {DsCall::SetVolume, DsCall::Play}, {"kvz_volume_played"}, false},
        {"volume of 8", 8, DsCall::SetVolume, {DsCall::Play}, {"kvz_volume_played"}, true},
        {"pan of 8", 8, DsCall::SetPan, {DsCall::SetVolume, DsCall::Play}, {"kvz_volume_played"}, false},
        {"apply volume", 3, DsCall::SetVolume, {}, {}, false},
        {"read volume", 4, DsCall::GetVolume, {}, {"kvz_xml_sound_volume_out"}, false},
        {"apply pan", 5, DsCall::SetPan, {}, {}, false},
        {"read pan", 6, DsCall::GetPan, {}, {"kvz_xml_sound_pan_out"}, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Command(index, 12);
        size_t boxesBefore = Boxes();
        int liveBefore = LiveFakeBuffers();
        FailDsCall(c.failing, Refused, 1);
        std::vector<DsCallRecord> calls = Command(index, c.command);

        std::string file = folder.Path(std::to_string(index) + ".wav");
        std::vector<std::string> boxes = BoxesSince(boxesBefore);
        ASSERT_EQ(c.setVolumeBox ? 2u : 1u, boxes.size());
        EXPECT_TRUE(StartsWith(boxes[0], RefusedLines)) << boxes[0];
        EXPECT_TRUE(EndsWith(boxes[0], "\n\nSound " + file + "\nAction " + std::to_string(int(c.command)))) << boxes[0];
        if (c.setVolumeBox) {
            EXPECT_TRUE(StartsWith(boxes[1], "PB8 - Set Volume Failed\n" + file + "\nDX Error " +
                                                 std::to_string(static_cast<int>(Refused)) + "\n"))
                << boxes[1];
        }
        for (DsCall call : c.notMade) EXPECT_EQ(0u, CountOf(calls, call)) << "call " << static_cast<int>(call);
        for (const char* name : c.unwritten) EXPECT_EQ(Values{}, VarWrites(name)) << name;
        EXPECT_EQ(Values{}, Written(index)) << "the command went on to answer";
        EXPECT_EQ(liveBefore - 1, LiveFakeBuffers()) << "the sound was not released";

        ClearVarWrites();
        calls = Frame();
        EXPECT_EQ(Values{-1}, Written(index));
        EXPECT_TRUE(calls.empty());
        ++index;
    }
}

// A load whose volume cannot be set leaves the entry failed; a play command
// that loaded it ends there, so the failed sound stays silent. A preload
// clears the failure of its own load.
TEST_F(SoundFailuresTest, AVolumeRefusedAtLoadKeepsTheSoundSilentUnlessPreloading) {
    Start(2);
    FailDsCall(DsCall::SetVolume, Refused, 1);
    std::vector<DsCallRecord> calls = Command(0, 1);
    EXPECT_EQ(1u, CountOf(calls, DsCall::CreateSecondaryBuffer));
    EXPECT_EQ(0u, CountOf(calls, DsCall::Play));
    EXPECT_EQ(Values{-1}, Written(0));
    ASSERT_EQ(1u, Boxes());
    EXPECT_TRUE(EndsWith(MessageBoxes()[0].text, "\nAction 1")) << MessageBoxes()[0].text;
    ClearVarWrites();
    Frame();
    EXPECT_EQ(Values{-1}, Written(0));

    FailDsCall(DsCall::SetVolume, Refused, 1);
    calls = Command(1, 12);
    EXPECT_EQ(1u, CountOf(calls, DsCall::CreateSecondaryBuffer));
    EXPECT_EQ((Values{-1, 0}), Written(1));
    EXPECT_EQ(2u, Boxes());
    calls = Command(1, 1);
    EXPECT_EQ(1u, CountOf(calls, DsCall::Play));
}
