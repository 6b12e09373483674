// The commands a panel writes into a sound's control variable, carried out by
// the real module frame by frame: what each does to DirectSound (the host's
// recording DirectSound, which still plays through Wine's) and what the
// module answers in the control variable and the engine-wide variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "running_sound_fixture.h"

using namespace panelhost;

namespace {

const char VolumeIn[] = "kvz_xml_sound_volume_in";
const char PanIn[] = "kvz_xml_sound_pan_in";
const char VolumeOut[] = "kvz_xml_sound_volume_out";
const char PanOut[] = "kvz_xml_sound_pan_out";
const char VolumePlayed[] = "kvz_volume_played";
const char PanPlayed[] = "kvz_pan_played";
const char LoopPlayed[] = "kvz_loop_played";
const char LoopOut[] = "kvz_xml_sound_loop_out";
const char OldVolumeControl[] = "Old Volume Control";

const int64_t Looping = DSBPLAY_LOOPING;
const int64_t Once = 0;
const DWORD PlayingLooped = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;

using Values = std::vector<double>;
using Args = std::vector<int64_t>;

// Sounds of this configuration: 0 and 1 name the same long file, so that one
// can stop the other's playback; 2 is short enough to end while a test
// watches, over a few dozen frames; 3 and 4 have long files of their own; 5
// is a blip that a loop repeats many times over.
const char Sounds[] =
    "[Sounds]\n"
    "Sound00=long.wav,-2000\n"
    "Sound01=long.wav\n"
    "Sound02=short.wav\n"
    "Sound03=other.wav\n"
    "Sound04=fourth.wav\n"
    "Sound05=blip.wav\n";

const double LongSeconds = 5.0;  // never ends while a test looks
const double ShortSeconds = 0.5;
const double BlipSeconds = 0.05;

}  // namespace

class SoundCommandsTest : public RunningSoundTest {
protected:
    // The module running the configuration above with the host's DirectSound;
    // `before` runs once the files are written, before the module starts.
    void Start(const std::function<void()>& before = [] {}) {
        WriteTone("long.wav", LongSeconds);
        WriteTone("short.wav", ShortSeconds);
        WriteTone("other.wav", LongSeconds);
        WriteTone("fourth.wav", LongSeconds);
        WriteTone("blip.wav", BlipSeconds);
        ASSERT_TRUE(UseFakeDirectSound(module.Handle()));
        before();
        StartRunning(std::string("[Config]\nMaxSounds=6\n") + Sounds);
        std::vector<DsCallRecord> created = DsCallsOf(DsCall::Create);
        ASSERT_EQ(2u, created.size()) << "the devices did not come up";
        primaryDevice = created[0].device;
        voiceDevice = created[1].device;
        ASSERT_TRUE(Warnings().empty()) << Warnings()[0];
        ClearVarWrites();
    }

    int primaryDevice = 0;  // the host's numbers of the module's devices
    int voiceDevice = 0;
    std::vector<DsCallRecord> calls_;

    // Writes the command as a panel does and runs one frame.
    std::vector<DsCallRecord> Command(int index, double command) {
        SetVar(ControlOf(index), command);
        ClearVarWrites();
        return Frame();
    }

    // Sound `index` playing with the command (1 or 2), checked.
    void Playing(int index, double command) {
        std::vector<DsCallRecord> calls = Command(index, command);
        ASSERT_EQ(1u, CountOf(calls, DsCall::Play)) << "sound " << index << " did not start";
        ClearVarWrites();
    }

    static double Control(int index) { return GetVar(ControlOf(index)); }
    static Values Written(int index) { return VarWrites(ControlOf(index)); }
};

// The tone starts in the frame whose tick first reads the 1, the variable keeps
// 1 for every frame the module finds it playing, and the first frame that finds
// it ended writes 0. The start publishes the volume in the mode's unit.
TEST_F(SoundCommandsTest, PlayOnceShowsOneWhilePlayingAndZeroFromTheFrameItEnds) {
    Start();
    struct Case {
        int oldVolumeControl;
        double volumePlayed;  // of the INI volume -2000
    } cases[] = {{0, -2000}, {1, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldVolumeControl ? "percent" : "hundredths of a decibel");
        SetVar(OldVolumeControl, c.oldVolumeControl);
        // Sound 2 at -2000 (80 %) first.
        SetVar(VolumeIn, c.oldVolumeControl ? 80 : -2000);
        Command(2, 3);
        EXPECT_EQ(0u, CountOf(Frame(), DsCall::Play)) << "a stopped sound started on its own";

        std::vector<DsCallRecord> calls = Command(2, 1);
        EXPECT_EQ(Args{Once}, ArgsOf(calls, DsCall::Play));
        EXPECT_EQ(Values{}, Written(2)) << "the control variable was written while the sound starts";
        EXPECT_EQ(Values{c.volumePlayed}, VarWrites(VolumePlayed));
        EXPECT_EQ(Values{0}, VarWrites(PanPlayed));
        EXPECT_EQ(Values{0}, VarWrites(LoopPlayed));

        int framesPlaying = 0;
        bool ended = WaitFor([&](const std::vector<DsCallRecord>& frame) {
            Args status = ArgsOf(frame, DsCall::GetStatus);
            EXPECT_EQ(1u, status.size());
            EXPECT_EQ(0u, CountOf(frame, DsCall::Play));
            Values written = Written(2);
            ClearVarWrites();
            if (!status.empty() && (status[0] & DSBSTATUS_PLAYING)) {
                ++framesPlaying;
                EXPECT_EQ(Values{}, written);
                EXPECT_EQ(1, Control(2));
                return false;
            }
            EXPECT_EQ(Values{0}, written) << "not 0 in the frame that found the sound ended";
            return true;
        });
        ASSERT_TRUE(ended) << "the sound never ended";
        EXPECT_GT(framesPlaying, 0);
        EXPECT_EQ(0u, CountOf(Frame(), DsCall::Play));
    }
}

TEST_F(SoundCommandsTest, ALoopKeepsPlayingAndAOneWrittenDuringItGivesTwoBack) {
    Start();
    std::vector<DsCallRecord> calls = Command(5, 2);
    EXPECT_EQ(Args{Looping}, ArgsOf(calls, DsCall::Play));
    EXPECT_EQ(Values{1}, VarWrites(LoopPlayed));

    // Well past the blip's end: the loop goes on, nothing restarts it.
    for (int frame = 0; frame < 30; ++frame) {
        calls = WaitingFrame();
        EXPECT_EQ(Args{PlayingLooped}, ArgsOf(calls, DsCall::GetStatus)) << "frame " << frame;
        EXPECT_EQ(0u, CountOf(calls, DsCall::Play)) << "frame " << frame;
    }
    EXPECT_EQ(Values{}, Written(5));
    EXPECT_EQ(2, Control(5));

    calls = Command(5, 1);
    EXPECT_EQ(Values{2}, Written(5));
    EXPECT_EQ(0u, CountOf(calls, DsCall::Play));
    EXPECT_EQ(0u, CountOf(calls, DsCall::Stop));
}

// Sound 1 shares sound 0's file: stopping it stops sound 0's loop "from
// elsewhere". The next frame notices, the one after starts the loop again,
// and the variable shows 2 all the while.
TEST_F(SoundCommandsTest, ALoopStoppedFromElsewhereStartsAgainOneFrameLater) {
    Start();
    Playing(0, 2);
    std::vector<DsCallRecord> calls = Command(1, 12);
    EXPECT_EQ(0u, CountOf(calls, DsCall::CreateSecondaryBuffer)) << "the shared file was loaded twice";
    EXPECT_EQ(Values{0}, Written(1));

    calls = Command(1, 0);
    ASSERT_EQ(1u, CountOf(calls, DsCall::Stop));
    SetVar(ControlOf(1), 13);  // sound 1's panel lets go

    calls = Frame();
    EXPECT_EQ(Args{0}, ArgsOf(calls, DsCall::GetStatus));
    EXPECT_EQ(0u, CountOf(calls, DsCall::Play)) << "restarted in the frame that noticed";
    calls = Frame();
    EXPECT_EQ(Args{Looping}, ArgsOf(calls, DsCall::Play));
    EXPECT_EQ(Values{}, Written(0));
    EXPECT_EQ(2, Control(0));
    EXPECT_EQ(Args{PlayingLooped}, ArgsOf(Frame(), DsCall::GetStatus));
}

// 0 stops and rewinds a sound that has played; while it stays in the variable
// the sound rests at its start and later frames make no DirectSound call.
TEST_F(SoundCommandsTest, ZeroStopsAndRewindsOnceAndLoadsNothing) {
    Start();
    std::vector<DsCallRecord> calls = Command(3, 0);
    EXPECT_TRUE(calls.empty()) << "0 touched a sound that was never loaded";

    Playing(3, 2);
    calls = Command(3, 0);
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(DsCall::Stop, calls[0].call);
    EXPECT_EQ(DsCall::SetCurrentPosition, calls[1].call);
    EXPECT_EQ(0, calls[1].argument);
    EXPECT_EQ(Values{}, Written(3));
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(Frame().empty()) << "frame " << frame;
    EXPECT_EQ(0, Control(3));
    EXPECT_EQ(Args{Looping}, ArgsOf(Command(3, 2), DsCall::Play)) << "a sound at rest starts again";
}

// [SECTION] Sounds at rest: what the stop a sound was given leaves known

// The knowledge that a buffer rests at its start is the buffer's: sound 1 at
// rest on sound 0's file still stops sound 0 in the frame sound 0 starts, as
// a 0 in sound 1's variable always did.
TEST_F(SoundCommandsTest, ASoundAtRestStillStopsTheSoundSharingItsFile) {
    Start();
    Command(1, 12);
    calls_ = Command(1, 0);
    EXPECT_EQ(1u, CountOf(calls_, DsCall::Stop)) << "a loaded sound's first 0 stops and rewinds it";
    EXPECT_TRUE(Frame().empty()) << "sound 1 at rest made calls";

    calls_ = Command(0, 1);
    EXPECT_EQ(1u, CountOf(calls_, DsCall::Stop));
    int play = -1, stop = -1;
    for (size_t i = 0; i < calls_.size(); ++i) {
        if (calls_[i].call == DsCall::Play) play = static_cast<int>(i);
        if (calls_[i].call == DsCall::Stop) stop = static_cast<int>(i);
    }
    ASSERT_GE(play, 0);
    EXPECT_GT(stop, play) << "sound 1's 0 no longer stops the shared file";
    EXPECT_EQ(Args{0}, ArgsOf(calls_, DsCall::SetCurrentPosition));
    calls_ = Frame();
    EXPECT_EQ(Args{0}, ArgsOf(calls_, DsCall::GetStatus)) << "sound 0 should find itself stopped";
    EXPECT_EQ(Values{0}, Written(0));
    EXPECT_EQ(0u, CountOf(calls_, DsCall::Stop)) << "stopped at its start again, and known so";
}

// A one-shot that ended by itself rests at its end, not at its start: the
// first 0 after it stops and rewinds it, and it plays whole again.
TEST_F(SoundCommandsTest, TheFirstZeroAfterAOneShotEndedRewindsIt) {
    Start();
    Command(2, 12);
    EXPECT_EQ(1u, CountOf(Command(2, 0), DsCall::Stop)) << "at rest at its start before it plays";
    Playing(2, 1);
    ASSERT_TRUE(WaitFor([&](const std::vector<DsCallRecord>&) { return Control(2) == 0; })) << "it never ended";
    calls_ = Command(2, 0);
    ASSERT_EQ(2u, calls_.size());
    EXPECT_EQ(DsCall::Stop, calls_[0].call);
    EXPECT_EQ(DsCall::SetCurrentPosition, calls_[1].call);
    EXPECT_EQ(0, calls_[1].argument);
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(Args{Once}, ArgsOf(Command(2, 1), DsCall::Play));
    DWORD position = 1;
    IDirectSoundBuffer* buffer = FakeBufferByNumber(calls_[0].object);
    ASSERT_NE(nullptr, buffer);
    buffer->GetCurrentPosition(&position, nullptr);
    EXPECT_LT(position, 22050u / 2) << "it played from its end (byte 22050) rather than its start";
}

// A buffer lost while the sound rests is handled as any lost buffer: the next
// start restores and refills it, then plays it from its start.
TEST_F(SoundCommandsTest, ABufferLostAtRestIsRestoredAndRefilledByTheNextStart) {
    Start();
    Command(3, 12);
    calls_ = Command(3, 0);
    ASSERT_EQ(1u, CountOf(calls_, DsCall::Stop));
    int number = calls_[0].object;
    ASSERT_TRUE(MarkBufferLost(FakeBufferByNumber(number)));
    EXPECT_TRUE(Frame().empty()) << "nothing about a stopped buffer changes when it is lost";

    calls_ = Command(3, 1);
    int restore = -1, lock = -1, play = -1;
    for (size_t i = 0; i < calls_.size(); ++i) {
        if (calls_[i].object != number) continue;
        if (calls_[i].call == DsCall::Restore && restore < 0) restore = static_cast<int>(i);
        if (calls_[i].call == DsCall::Lock) lock = static_cast<int>(i);
        if (calls_[i].call == DsCall::Play) play = static_cast<int>(i);
    }
    ASSERT_GE(restore, 0) << "not restored";
    EXPECT_LT(restore, lock) << "not refilled after the restore";
    EXPECT_LT(lock, play) << "played before it was refilled";
    EXPECT_EQ(S_OK, calls_[play].result);
    EXPECT_EQ(1, Control(3));
    EXPECT_EQ(1u, CountOf(Command(3, 0), DsCall::Stop)) << "the played sound's 0 stops it";
}

// 3 and 5 apply VolumeVarIn and PanVarIn, 4 and 6 read the sound back into
// VolumeVarOut and PanVarOut, each once: the variable then shows the play mode.
TEST_F(SoundCommandsTest, VolumeAndPanApplyAndReadBackInBothVolumeModes) {
    Start();
    Command(3, 12);
    struct Case {
        int oldVolumeControl;
        const char* input;
        double value;
        int64_t applied;  // to the buffer
        const char* output;
        double readBack;
    } cases[] = {
        {0, VolumeIn, -1500, -1500, VolumeOut, -1500},
        {0, VolumeIn, -1500.9, -1500, VolumeOut, -1500},
        {0, VolumeIn, -12000, -10000, VolumeOut, -10000},
        {0, VolumeIn, 500, 0, VolumeOut, 0},
        {1, VolumeIn, 50, -5000, VolumeOut, 50},
        {1, VolumeIn, 79.5, -2100, VolumeOut, 79},
        {1, VolumeIn, 150, 0, VolumeOut, 100},
        {1, VolumeIn, 0.5, -10000, VolumeOut, 0},
        {1, VolumeIn, -20, -10000, VolumeOut, 0},
        {0, PanIn, 2500, 2500, PanOut, 2500},
        {1, PanIn, -1234.9, -1234, PanOut, -1234},
        {0, PanIn, 20000, 10000, PanOut, 10000},
        {0, PanIn, -20000, -10000, PanOut, -10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.value) + " in mode " +
                     std::to_string(c.oldVolumeControl));
        bool volume = c.input == VolumeIn;
        SetVar(OldVolumeControl, c.oldVolumeControl);
        SetVar(c.input, c.value);
        std::vector<DsCallRecord> calls = Command(3, volume ? 3 : 5);
        EXPECT_EQ(Args{c.applied}, ArgsOf(calls, volume ? DsCall::SetVolume : DsCall::SetPan));
        EXPECT_EQ(Values{0}, Written(3));

        calls = Command(3, volume ? 4 : 6);
        EXPECT_EQ(1u, CountOf(calls, volume ? DsCall::GetVolume : DsCall::GetPan));
        EXPECT_EQ(Values{c.readBack}, VarWrites(c.output));
        EXPECT_EQ(Values{0}, Written(3));
        calls = Frame();
        EXPECT_EQ(0u, CountOf(calls, DsCall::SetVolume) + CountOf(calls, DsCall::SetPan) +
                          CountOf(calls, DsCall::GetVolume) + CountOf(calls, DsCall::GetPan))
            << "the command ran again";
    }
}

TEST_F(SoundCommandsTest, AVolumeAppliedWhilePlayingOnceLeavesOne) {
    Start();
    Playing(3, 1);
    SetVar(VolumeIn, -3000);
    std::vector<DsCallRecord> calls = Command(3, 3);
    EXPECT_EQ(Args{-3000}, ArgsOf(calls, DsCall::SetVolume));
    EXPECT_EQ(Values{1}, Written(3));
    calls = Frame();
    EXPECT_EQ(0u, CountOf(calls, DsCall::SetVolume));
    EXPECT_EQ(0u, CountOf(calls, DsCall::Play));
}

// 7 and 8 take the pan and volume last fetched into PanVarIn and VolumeVarIn
// (at load, or by the last 5 and 3 of any sound), not what the variables hold.
TEST_F(SoundCommandsTest, PlayWithInputsUsesTheInputValuesLastFetched) {
    Start([] {
        SetVar(VolumeIn, -2000);
        SetVar(PanIn, 3000);
    });
    Command(3, 12);
    Command(4, 12);
    SetVar(VolumeIn, -500);
    SetVar(PanIn, -4000);

    std::vector<DsCallRecord> calls = Command(3, 7);
    EXPECT_EQ(Args{3000}, ArgsOf(calls, DsCall::SetPan));
    EXPECT_EQ(Args{-2000}, ArgsOf(calls, DsCall::SetVolume));
    EXPECT_EQ(Args{Once}, ArgsOf(calls, DsCall::Play));
    EXPECT_EQ(Values{-2000}, VarWrites(VolumePlayed));
    EXPECT_EQ(Values{3000}, VarWrites(PanPlayed));
    EXPECT_EQ(Values{0}, VarWrites(LoopPlayed));

    Command(2, 3);  // fetches -500
    Command(2, 5);  // fetches -4000
    calls = Command(4, 8);
    EXPECT_EQ(Args{-4000}, ArgsOf(calls, DsCall::SetPan));
    EXPECT_EQ(Args{-500}, ArgsOf(calls, DsCall::SetVolume));
    EXPECT_EQ(Args{Looping}, ArgsOf(calls, DsCall::Play));
    EXPECT_EQ(Values{1}, VarWrites(LoopPlayed));
    EXPECT_EQ(Values{}, Written(4));
    // From the next frame on the running loop shows 2.
    calls = Frame();
    EXPECT_EQ(Values{2}, Written(4));
    EXPECT_EQ(0u, CountOf(calls, DsCall::Play));
    EXPECT_EQ(0u, CountOf(calls, DsCall::SetVolume));
}

TEST_F(SoundCommandsTest, PlayWithInputsInPercentTakesVolumeInPercent) {
    Start([] {
        SetVar(VolumeIn, 50);
        SetVar(PanIn, -20000);
    });
    SetVar(OldVolumeControl, 1);
    Command(3, 12);
    std::vector<DsCallRecord> calls = Command(3, 7);
    EXPECT_EQ(Args{-10000}, ArgsOf(calls, DsCall::SetPan));
    EXPECT_EQ(Args{-5000}, ArgsOf(calls, DsCall::SetVolume));
    EXPECT_EQ(Values{50}, VarWrites(VolumePlayed));
    EXPECT_EQ(Values{-10000}, VarWrites(PanPlayed));
}

TEST_F(SoundCommandsTest, LoopStateIsMinusOneForASoundNeverLoaded) {
    Start();
    struct Case {
        const char* name;
        double before;  // command that sets the sound up; 0: none
        double control;
        Values loopOut;
    } cases[] = {
        {"never loaded", 0, -1, {}},
        {"loaded, stopped", 12, 0, {0}},
        {"playing once", 1, 1, {0}},
        {"looping", 2, 2, {1}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before != 0) Command(index, c.before);
        std::vector<DsCallRecord> calls = Command(index, 9);
        EXPECT_EQ(0u, CountOf(calls, DsCall::CreateSecondaryBuffer));
        EXPECT_EQ(c.loopOut, VarWrites(LoopOut));
        EXPECT_EQ(Values{c.control}, Written(index));
        index = index == 0 ? 2 : index + 1;  // past sound 0's twin
    }
}

// 11 loads on the voice device, 12 on the primary one, without playing.
TEST_F(SoundCommandsTest, PreloadLoadsOnTheDeviceItNamesWithoutPlaying) {
    Start();
    struct Case {
        double command;
        int device;
    } cases[] = {{11, voiceDevice}, {12, primaryDevice}};
    int index = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<DsCallRecord> calls = Command(index, c.command);
        std::vector<DsCallRecord> created;
        for (const DsCallRecord& r : calls) {
            if (r.call == DsCall::CreateSecondaryBuffer) created.push_back(r);
        }
        ASSERT_EQ(1u, created.size());
        EXPECT_EQ(c.device, created[0].device);
        EXPECT_EQ(0u, CountOf(calls, DsCall::Play));
        EXPECT_EQ(Values{0}, Written(index));

        calls = Command(index, 1);
        EXPECT_EQ(0u, CountOf(calls, DsCall::CreateSecondaryBuffer)) << "loaded again";
        EXPECT_EQ(Args{Once}, ArgsOf(calls, DsCall::Play));
        index = 4;
    }
}

// 12 on a playing sound only clears its start and writes 0; the 0 stops it at
// the next frame.
TEST_F(SoundCommandsTest, PreloadOnAPlayingSoundStopsItTheNextFrame) {
    Start();
    Playing(3, 2);
    std::vector<DsCallRecord> calls = Command(3, 12);
    EXPECT_EQ(0u, CountOf(calls, DsCall::Stop));
    EXPECT_EQ(0u, CountOf(calls, DsCall::CreateSecondaryBuffer));
    EXPECT_EQ(Values{0}, Written(3));
    calls = Frame();
    EXPECT_EQ(1u, CountOf(calls, DsCall::Stop));
    EXPECT_EQ(Args{0}, ArgsOf(calls, DsCall::SetCurrentPosition));
}

// After 10 the sound is loaded afresh, at full volume and centred: the INI
// volume is not restored.
TEST_F(SoundCommandsTest, ResetReleasesTheSoundAndItLoadsAgainAtFullVolume) {
    Start();
    std::vector<DsCallRecord> calls = Command(0, 12);
    ASSERT_EQ(1u, CountOf(calls, DsCall::CreateSecondaryBuffer));
    EXPECT_EQ(Args{-2000}, ArgsOf(calls, DsCall::SetVolume));
    int live = LiveFakeBuffers();

    calls = Command(0, 10);
    EXPECT_EQ(Values{0}, Written(0));
    EXPECT_EQ(live - 1, LiveFakeBuffers()) << "the sound was not released";

    calls = Command(0, 12);
    ASSERT_EQ(1u, CountOf(calls, DsCall::CreateSecondaryBuffer));
    EXPECT_EQ(Args{0}, ArgsOf(calls, DsCall::SetVolume));
    calls = Command(0, 6);
    EXPECT_EQ(Values{0}, VarWrites(PanOut));
}

// Commands are the value truncated toward zero; anything outside 0 to 12 is
// no command, yet the sound's continuous variables are still followed.
TEST_F(SoundCommandsTest, ControlValuesAreTruncatedAndOthersAreNoCommand) {
    WriteTone("long.wav", LongSeconds);
    ASSERT_TRUE(UseFakeDirectSound(module.Handle()));
    StartRunning("[Config]\nMaxSounds=1\n[Sounds]\nSound00=long.wav\n[Pan_Variables]\nLvar00=engine_pan\n");
    Command(0, 12);
    struct Case {
        double control;
        size_t plays;
        size_t stops;
    } cases[] = {
        {13, 0, 0}, {-1, 0, 0}, {-2, 0, 0}, {1.9, 1, 0}, {-0.5, 0, 1},
    };
    double pan = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        SetVar("engine_pan", pan);
        std::vector<DsCallRecord> calls = Command(0, c.control);
        EXPECT_EQ(c.plays, CountOf(calls, DsCall::Play));
        EXPECT_EQ(c.stops, CountOf(calls, DsCall::Stop));
        EXPECT_EQ(Args{static_cast<int64_t>(pan)}, ArgsOf(calls, DsCall::SetPan)) << "the pan was not followed";
        pan += 100;
    }
    EXPECT_EQ(-0.5, Control(0)) << "a stop wrote the variable";
}
