// Live reload through the real module: with "LiveReload=1" an edit of the INI
// or of a WAV file, made by the test between frames, is loaded in flight once
// it has stood still for one check; with it off the module looks at no file
// after its load. The checks are counted in frames from the module's own file
// calls (its imports recorded), the sound from the host's DirectSound.
#include <gtest/gtest.h>

#include <stdio.h>  // snprintf

#include <string>
#include <vector>

#include "file_calls.h"
#include "file_edits.h"
#include "running_sound_fixture.h"

using namespace panelhost;

namespace {

const int RoundFrames = 18;  // the frames in which every watched file is checked once
const int64_t Looping = DSBPLAY_LOOPING;
const int64_t Once = 0;
const double ErrorFlag = -1;  // the default

using Args = std::vector<int64_t>;
using Values = std::vector<double>;

// The samples of a 16-bit mono tone, and the WAV file holding them.
std::string ToneSamples(double seconds, double toneHz, uint32_t rateHz = 22050) {
    return wav::Tone16(rateHz, static_cast<uint32_t>(seconds * rateHz), toneHz, 0.5);
}
std::string ToneWave(double seconds, double toneHz, uint32_t rateHz = 22050) {
    return wav::PcmWave(1, rateHz, 16, ToneSamples(seconds, toneHz, rateHz));
}

// A literal's bytes, its NULs included.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

std::string Index(int i) {
    char text[8];
    snprintf(text, sizeof(text), "%02d", i);
    return text;
}

// The host's number of the buffer created among `calls` (the one the first
// lock after its creation fills); 0 when none was.
int NewBuffer(const std::vector<DsCallRecord>& calls) {
    bool created = false;
    for (const DsCallRecord& call : calls) {
        if (call.call == DsCall::CreateSecondaryBuffer && call.result == DS_OK) created = true;
        if (created && call.call == DsCall::Lock) return call.object;
    }
    return 0;
}

// What one of the host's buffers holds now.
std::string BufferBytes(int number) {
    IDirectSoundBuffer* buffer = FakeBufferByNumber(number);
    if (buffer == nullptr) return "";
    void* first = nullptr;
    DWORD firstBytes = 0;
    if (FAILED(buffer->Lock(0, 0, &first, &firstBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) return "";
    std::string bytes(static_cast<const char*>(first), firstBytes);
    buffer->Unlock(first, firstBytes, nullptr, 0);
    return bytes;
}

std::vector<int> ObjectsOf(const std::vector<DsCallRecord>& calls, DsCall kind) {
    std::vector<int> objects;
    for (const DsCallRecord& call : calls) {
        if (call.call == kind) objects.push_back(call.object);
    }
    return objects;
}

}  // namespace

class LiveReloadTest : public RunningSoundTest {
protected:
    // The module running "[Config]" + config + the rest, with the host's
    // DirectSound and its file calls recorded.
    void Start(const std::string& config, const std::string& rest) {
        ASSERT_TRUE(UseFakeDirectSound(module.Handle()));
        ASSERT_GT(filecalls::Watch(module.Handle()), 0);
        StartRunning("[Config]\n" + config + rest);
        ASSERT_EQ(2u, CountDsCalls(DsCall::Create)) << "the devices did not come up";
        ASSERT_TRUE(Warnings().empty()) << Warnings()[0];
        ini = folder.Path("sound.ini");
    }

    // Frames up to and including the next one whose tick checks the file;
    // the calls of all of them. `frames` receives how many it took.
    std::vector<DsCallRecord> UntilChecked(const std::string& path, int* frames = nullptr) {
        size_t before = filecalls::StampsOf(path);
        std::vector<DsCallRecord> calls;
        for (int frame = 1; frame <= RoundFrames; ++frame) {
            std::vector<DsCallRecord> more = Frame();
            calls.insert(calls.end(), more.begin(), more.end());
            if (filecalls::StampsOf(path) == before) continue;
            if (frames != nullptr) *frames = frame;
            return calls;
        }
        ADD_FAILURE() << path << " was not checked within a round";
        return calls;
    }

    // The check that sees an edit, which must load nothing yet (the file may
    // still be being written), then the one that finds it still: its calls.
    std::vector<DsCallRecord> UntilTaken(const std::string& path) {
        int buffers = LiveFakeBuffers();
        std::vector<DsCallRecord> seen = UntilChecked(path);
        EXPECT_EQ(0u, CountOf(seen, DsCall::CreateSecondaryBuffer)) << "loaded at the check that saw the edit";
        EXPECT_EQ(0u, CountOf(seen, DsCall::Stop)) << "stopped at the check that saw the edit";
        EXPECT_EQ(buffers, LiveFakeBuffers());
        int frames = 0;
        std::vector<DsCallRecord> taken = UntilChecked(path, &frames);
        EXPECT_EQ(RoundFrames, frames) << "the next check comes a round later";
        return taken;
    }

    // One frame with the command in the sound's control variable.
    std::vector<DsCallRecord> Command(int index, double command) {
        SetVar(ControlOf(index), command);
        return Frame();
    }

    std::string ini;
};

// [SECTION] The INI file ---------------------------------------------------------

// The loop goes on with the new volume from the frame after the reload,
// because its variable still says 2, and a one-shot still playing starts
// again because its variable still says 1; the reload keeps the devices and
// writes nothing to the control variables.
TEST_F(LiveReloadTest, AnIniVolumeEditIsHeardOnceTheFileHasStoodStillForACheck) {
    WriteTone("loop.wav", 3.0);
    WriteTone("once.wav", 3.0, 22050, 0.5, 500.0);
    std::string once = "Sound01=once.wav\n";
    Start("MaxSounds=2\nLiveReload=1\n", "[Sounds]\nSound00=loop.wav,-600\n" + once);
    std::vector<DsCallRecord> started = Command(0, 2);
    ASSERT_EQ(Args{Looping}, ArgsOf(started, DsCall::Play));
    ASSERT_EQ(Args{Once}, ArgsOf(Command(1, 1), DsCall::Play));
    int buffers = LiveFakeBuffers();

    ASSERT_TRUE(EditFile(ini, "[Config]\nMaxSounds=2\nLiveReload=1\n[Sounds]\nSound00=loop.wav,-2000\n" + once));
    ClearVarWrites();
    std::vector<DsCallRecord> reload = UntilTaken(ini);
    EXPECT_EQ(2u, CountOf(reload, DsCall::Stop)) << "the sounds stop as at a panel reload";
    EXPECT_EQ(buffers - 2, LiveFakeBuffers()) << "and go with the table";

    std::vector<DsCallRecord> next = Frame();
    EXPECT_EQ(2u, CountOf(next, DsCall::CreateSecondaryBuffer));
    EXPECT_EQ((Args{-2000, 0}), ArgsOf(next, DsCall::SetVolume));
    EXPECT_EQ((Args{Looping, Once}), ArgsOf(next, DsCall::Play)) << "each follows its variable";
    EXPECT_EQ(2u, CountDsCalls(DsCall::Create)) << "the devices stay";
    EXPECT_EQ(Values{}, VarWrites(ControlOf(0))) << "the reload leaves the panel's commands in place";
    EXPECT_EQ(Values{}, VarWrites(ControlOf(1)));
    EXPECT_EQ(2, GetVar(ControlOf(0)));
    EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
}

// A sound the edit removes stops with the table and nothing of it comes
// back; a one-shot that had ended stays at rest; the loop that remains loops.
TEST_F(LiveReloadTest, AnIniEditThatRemovesAPlayingSoundSilencesIt) {
    WriteTone("kept.wav", 3.0);
    WriteTone("once.wav", 3.0, 22050, 0.5, 700.0);
    WriteTone("removed.wav", 3.0, 22050, 0.5, 500.0);
    std::string sounds = "[Sounds]\nSound00=kept.wav\nSound01=once.wav\n";
    Start("MaxSounds=3\nLiveReload=1\n", sounds + "Sound02=removed.wav\n");
    ASSERT_EQ(1u, CountOf(Command(0, 2), DsCall::Play));
    ASSERT_EQ(1u, CountOf(Command(2, 2), DsCall::Play));
    std::vector<DsCallRecord> once = Command(1, 1);
    ASSERT_EQ(1u, CountOf(once, DsCall::Play));
    // The one-shot ends (its buffer stops, as at its last sample), the next
    // frame sees it and writes 0, the one after stops and rewinds it.
    ASSERT_EQ(DS_OK, FakeBufferByNumber(ObjectsOf(once, DsCall::Play)[0])->Stop());
    Frame();
    ASSERT_EQ(0, GetVar(ControlOf(1))) << "the one-shot's end was not seen";
    Frame();
    int buffers = LiveFakeBuffers();

    ASSERT_TRUE(EditFile(ini, "[Config]\nMaxSounds=2\nLiveReload=1\n" + sounds));
    std::vector<DsCallRecord> reload = UntilTaken(ini);
    EXPECT_EQ(2u, CountOf(reload, DsCall::Stop)) << "both loops stop";
    EXPECT_EQ(buffers - 3, LiveFakeBuffers()) << "every sound goes with the table";

    ClearVarWrites();
    std::vector<DsCallRecord> after = Frame();
    EXPECT_EQ(Args{Looping}, ArgsOf(after, DsCall::Play)) << "only the kept loop plays again";
    for (int frame = 0; frame < RoundFrames; ++frame) {
        std::vector<DsCallRecord> more = Frame();
        after.insert(after.end(), more.begin(), more.end());
    }
    EXPECT_EQ(1u, CountOf(after, DsCall::Play)) << "the ended one-shot stays at rest";
    EXPECT_EQ(buffers - 2, LiveFakeBuffers()) << "the kept loop's buffer alone";
    EXPECT_EQ(Values{}, VarWrites(ControlOf(2))) << "the removed sound's variable is nobody's now";
    EXPECT_EQ(0, GetVar(ControlOf(1)));
}

// An INI edit that names a missing file for a loop: the loop's first load
// reports it once, and the loop loops again once the next good edit mends it,
// the missing file written or the INI edited back, without a reset.
TEST_F(LiveReloadTest, AnIniEditNamingAMissingFileIsReportedOnceAndTheNextGoodEditMendsIt) {
    struct Case {
        const char* what;
        bool writeTheFile;
    } cases[] = {{"the missing file written", true}, {"the INI edited back", false}};
    WriteTone("loop.wav", 3.0);
    const std::string config = "[Config]\nMaxSounds=1\nLiveReload=1\n";
    Start("MaxSounds=1\nLiveReload=1\n", "[Sounds]\nSound00=loop.wav\n");
    ASSERT_EQ(1u, CountOf(Command(0, 2), DsCall::Play));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string missing = std::string("missing_") + (c.writeTheFile ? "written" : "edited") + ".wav";
        size_t boxes = MessageBoxes().size();
        ASSERT_TRUE(EditFile(ini, config + "[Sounds]\nSound00=" + missing + "\n"));
        UntilTaken(ini);
        EXPECT_EQ(0u, CountOf(Frame(), DsCall::Play));
        std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(boxes + 2, MessageBoxes().size()) << "the file's box and the load box";
        EXPECT_NE(std::string::npos, warnings[warnings.size() - 2].find("\nLocation 5\n"));
        EXPECT_EQ("LSF - Load Sound File Failed\n" + folder.Path(missing), warnings.back());
        for (int frame = 0; frame < 2 * RoundFrames; ++frame) {
            EXPECT_EQ(0u, CountOf(Frame(), DsCall::Play));
            ASSERT_EQ(ErrorFlag, GetVar(ControlOf(0)));
        }
        EXPECT_EQ(boxes + 2, MessageBoxes().size()) << "reported once for the edit";

        std::string samples = ToneSamples(0.5, 900.0);
        if (c.writeTheFile) {
            folder.Write(missing, wav::PcmWave(1, 22050, 16, samples));
            UntilTaken(folder.Path(missing));
        } else {
            ASSERT_TRUE(EditFile(ini, config + "[Sounds]\nSound00=loop.wav\n"));
            UntilTaken(ini);
        }
        EXPECT_EQ(2, GetVar(ControlOf(0))) << "the loop gets its command back";
        std::vector<DsCallRecord> mended = Frame();
        EXPECT_EQ(Args{Looping}, ArgsOf(mended, DsCall::Play));
        if (c.writeTheFile) {
            EXPECT_EQ(samples, BufferBytes(NewBuffer(mended)));
        }
        EXPECT_EQ(boxes + 2, MessageBoxes().size());
    }
}

// [SECTION] WAV files -------------------------------------------------------------

// Two loops name one file (in other letter case): one buffer is loaded
// again, once, and both hold it and play on in it. A file whose sound
// is at rest is loaded again and stays at rest.
TEST_F(LiveReloadTest, AWaveEditIsTakenByEverySoundSharingTheFile) {
    WriteTone("shared.wav", 3.0);
    WriteTone("rest.wav", 3.0);
    Start("MaxSounds=3\nLiveReload=1\n", "[Sounds]\nSound00=shared.wav\nSound01=SHARED.WAV\nSound02=rest.wav\n");
    ASSERT_EQ(1u, CountOf(Command(0, 2), DsCall::Play));
    Command(1, 2);  // finds the shared loop playing
    Command(2, 12);
    Frame();

    std::string samples = ToneSamples(1.0, 500.0);
    ASSERT_TRUE(EditFile(folder.Path("shared.wav"), wav::PcmWave(1, 22050, 16, samples)));
    std::vector<DsCallRecord> reload = UntilTaken(folder.Path("shared.wav"));
    EXPECT_EQ(1u, CountOf(reload, DsCall::CreateSecondaryBuffer)) << "one buffer for both sounds";
    int shared = NewBuffer(reload);
    ASSERT_NE(0, shared);
    EXPECT_EQ(samples, BufferBytes(shared));
    EXPECT_EQ(std::vector<int>{shared}, ObjectsOf(reload, DsCall::Play));
    EXPECT_EQ(0u, filecalls::StampsOf(folder.Path("SHARED.WAV"))) << "one file, checked under one name";

    // The second holder plays the new buffer: stopping it stops that one.
    Frame();
    std::vector<DsCallRecord> stopped = Command(1, 0);
    EXPECT_EQ(std::vector<int>{shared}, ObjectsOf(stopped, DsCall::Stop));
    Command(0, 0);
    Frame();

    std::string restSamples = ToneSamples(0.5, 2000.0);
    ASSERT_TRUE(EditFile(folder.Path("rest.wav"), wav::PcmWave(1, 22050, 16, restSamples)));
    reload = UntilTaken(folder.Path("rest.wav"));
    int rest = NewBuffer(reload);
    ASSERT_NE(0, rest);
    EXPECT_EQ(restSamples, BufferBytes(rest));
    EXPECT_EQ(0u, CountOf(reload, DsCall::Play)) << "a sound at rest stays at rest";
    std::vector<DsCallRecord> played = Command(2, 1);
    EXPECT_EQ(std::vector<int>{rest}, ObjectsOf(played, DsCall::Play));
    EXPECT_EQ(Args{Once}, ArgsOf(played, DsCall::Play));
    EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
}

// The loop goes on, from the start of the new samples, with the volume and
// pan it had. A rate the panel set stays; a sound at its file's own rate
// takes the new file's own, and its rate variable hears of it.
TEST_F(LiveReloadTest, ALoopGoesOnAcrossAWaveEditFromTheStartOfTheNewSamples) {
    struct Case {
        const char* what;
        double panelRate;   // 0: the variable left as the module wrote it
        uint32_t newRateHz; // the edited file's own
        Args ratesSet;      // on the new buffer
        double rateAfter;   // in the rate variable
    } cases[] = {
        {"a rate the panel set", 30000, 44100, {30000}, 30000},
        {"the file's own rate", 0, 22050, {}, 22050},
    };
    WriteTone("loop.wav", 3.0);
    Start("MaxSounds=1\nLiveReload=1\n", "[Sounds]\nSound00=loop.wav\n[Volume_Variables]\nLvar00=loop_volume\n"
                                         "[Pan_Variables]\nLvar00=loop_pan\n[Frequency_Variables]\nLvar00=loop_rate\n");
    SetVar("loop_volume", -1500);
    SetVar("loop_pan", 3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Command(0, 10);  // loaded afresh by the loop: its rate variable gets the file's own
        ASSERT_EQ(1u, CountOf(Command(0, 2), DsCall::Play));
        if (c.panelRate != 0) SetVar("loop_rate", c.panelRate);
        Frame();

        std::string samples = ToneSamples(0.7, 500.0, c.newRateHz);
        ASSERT_TRUE(EditFile(folder.Path("loop.wav"), wav::PcmWave(1, c.newRateHz, 16, samples)));
        std::vector<DsCallRecord> reload = UntilTaken(folder.Path("loop.wav"));
        int loop = NewBuffer(reload);
        ASSERT_NE(0, loop);
        EXPECT_EQ(samples, BufferBytes(loop));
        EXPECT_EQ(Args{Looping}, ArgsOf(reload, DsCall::Play));
        EXPECT_EQ(std::vector<int>{loop}, ObjectsOf(reload, DsCall::Play));
        EXPECT_EQ(Args{-1500}, ArgsOf(reload, DsCall::SetVolume));
        EXPECT_EQ(Args{3000}, ArgsOf(reload, DsCall::SetPan));
        EXPECT_EQ(c.ratesSet, ArgsOf(reload, DsCall::SetFrequency));

        std::vector<DsCallRecord> after;
        for (int frame = 0; frame < RoundFrames; ++frame) {
            std::vector<DsCallRecord> more = Frame();
            after.insert(after.end(), more.begin(), more.end());
            ASSERT_EQ(2, GetVar(ControlOf(0)));
        }
        EXPECT_EQ(0u, CountOf(after, DsCall::Play)) << "the loop goes on, it is not started again";
        EXPECT_EQ(0u, CountOf(after, DsCall::SetFrequency));
        EXPECT_EQ(c.rateAfter, GetVar("loop_rate"));
        Command(0, 9);
        EXPECT_EQ(1, GetVar("kvz_xml_sound_loop_out")) << "it plays looped";
    }
    EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
}

// A broken edit is reported once, as a first load that fails is; the loop it
// broke shows the error flag, and loops again, with the new samples, once a
// good edit mends the file, without a reset from the panel.
TEST_F(LiveReloadTest, ABrokenWaveEditIsReportedOnceAndTheNextGoodEditMendsTheSound) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reportLine;
    } cases[] = {
        {"not a WAV file", Bytes("RIFF\x10\0\0\0JUNKnothing here"), "\nLocation 5\n"},
        {"a rate no device plays", wav::PcmWave(1, 5, 16, ToneSamples(1.0, 1.0, 5)), "\nLocation 6\n"},
        {"cut short in its samples", ToneWave(1.0, 700.0).substr(0, 1000), "\nLocation 8\n"},
    };
    std::string path = folder.Path("loop.wav");
    WriteTone("loop.wav", 3.0);
    Start("MaxSounds=1\nLiveReload=1\n", "[Sounds]\nSound00=loop.wav\n");
    ASSERT_EQ(1u, CountOf(Command(0, 2), DsCall::Play));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t boxes = MessageBoxes().size();
        int buffers = LiveFakeBuffers();
        ASSERT_TRUE(EditFile(path, c.bytes));
        std::vector<DsCallRecord> broken = UntilTaken(path);
        std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(boxes + 2, MessageBoxes().size()) << "the file's box and the load box";
        EXPECT_NE(std::string::npos, warnings[warnings.size() - 2].find(c.reportLine)) << warnings[warnings.size() - 2];
        EXPECT_EQ("LSF - Load Sound File Failed\n" + path, warnings.back());
        EXPECT_EQ(buffers - 1, LiveFakeBuffers()) << "the broken sound is released";
        EXPECT_EQ(1u, CountOf(broken, DsCall::Stop));

        for (int frame = 0; frame < 2 * RoundFrames; ++frame) {
            EXPECT_EQ(0u, CountOf(Frame(), DsCall::Play));
            ASSERT_EQ(ErrorFlag, GetVar(ControlOf(0)));
        }
        EXPECT_EQ(boxes + 2, MessageBoxes().size()) << "reported once for the edit, not at every check";

        std::string samples = ToneSamples(1.0, 300.0);
        ASSERT_TRUE(EditFile(path, wav::PcmWave(1, 22050, 16, samples)));
        UntilTaken(path);
        EXPECT_EQ(2, GetVar(ControlOf(0))) << "the broken loop gets its command back";
        std::vector<DsCallRecord> mended = Frame();
        EXPECT_EQ(Args{Looping}, ArgsOf(mended, DsCall::Play));
        EXPECT_EQ(samples, BufferBytes(NewBuffer(mended)));
        EXPECT_EQ(boxes + 2, MessageBoxes().size());
    }
}

// A sound whose file failed at its first load is mended by the next good
// edit of that file, at rest, and its next command plays the new file.
TEST_F(LiveReloadTest, ASoundThatFailedItsFirstLoadIsMendedByAGoodEdit) {
    std::string path = folder.Write("broken.wav", "not a wave at all");
    Start("MaxSounds=1\nLiveReload=1\n", "[Sounds]\nSound00=broken.wav\n");
    Command(0, 1);
    ASSERT_EQ(2u, Warnings().size()) << "the file's box and the load box";
    Frame();
    ASSERT_EQ(ErrorFlag, GetVar(ControlOf(0)));

    std::string samples = ToneSamples(0.5, 800.0);
    ASSERT_TRUE(EditFile(path, wav::PcmWave(1, 22050, 16, samples)));
    std::vector<DsCallRecord> mended = UntilTaken(path);
    EXPECT_EQ(0u, CountOf(mended, DsCall::CreateSecondaryBuffer)) << "loaded at its next command, not by the check";
    EXPECT_EQ(0, GetVar(ControlOf(0))) << "at rest, no longer failed";
    std::vector<DsCallRecord> played = Command(0, 1);
    EXPECT_EQ(Args{Once}, ArgsOf(played, DsCall::Play));
    EXPECT_EQ(samples, BufferBytes(NewBuffer(played)));
    EXPECT_EQ(2u, Warnings().size());
}

// Each write changes the file's size or time, so each check finds it changed
// since the one before and loads nothing; the first check that finds it
// still loads it, and never saw a part-written file (no box at all).
TEST_F(LiveReloadTest, AFileStillBeingWrittenIsLoadedOnlyOnceItHasStoodStillForACheck) {
    std::string path = folder.Path("loop.wav");
    WriteTone("loop.wav", 3.0);
    Start("MaxSounds=1\nLiveReload=1\n", "[Sounds]\nSound00=loop.wav\n");
    ASSERT_EQ(1u, CountOf(Command(0, 2), DsCall::Play));

    std::string whole = ToneWave(1.0, 400.0);
    struct Write {
        const char* what;
        size_t bytes;
    } writes[] = {
        {"the header and a few samples", 100},
        {"half of it", whole.size() / 2},
        {"the same half again, at a later time", whole.size() / 2},
        {"the whole file", whole.size()},
    };
    int buffers = LiveFakeBuffers();
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        ASSERT_TRUE(EditFile(path, whole.substr(0, w.bytes)));
        std::vector<DsCallRecord> calls = UntilChecked(path);
        EXPECT_EQ(0u, CountOf(calls, DsCall::CreateSecondaryBuffer));
        EXPECT_EQ(0u, CountOf(calls, DsCall::Stop));
        EXPECT_EQ(buffers, LiveFakeBuffers());
    }
    std::vector<DsCallRecord> taken = UntilChecked(path);
    EXPECT_EQ(1u, CountOf(taken, DsCall::CreateSecondaryBuffer));
    EXPECT_EQ(Args{Looping}, ArgsOf(taken, DsCall::Play));
    EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
}

// [SECTION] The checks ----------------------------------------------------------

// 45 sounds over 40 files, five of them named again in other letter case:
// 41 files with the INI, each checked once a round (every 18 frames), no
// frame checking more than its share of 3.
TEST_F(LiveReloadTest, EveryFileIsCheckedOnceARoundAndNoFrameChecksMoreThanItsShare) {
    const int files = 40, sounds = 45, rounds = 3;
    std::string list = "[Sounds]\n";
    for (int i = 0; i < files; ++i) folder.Write("w" + Index(i) + ".wav", ToneWave(0.01, 1000.0));
    for (int i = 0; i < sounds; ++i) list += "Sound" + Index(i) + "=" + (i < files ? "w" : "W") + Index(i % files) + ".wav\n";
    Start("MaxSounds=45\nLiveReload=1\n", list);
    filecalls::Clear();
    for (int frame = 0; frame < rounds * RoundFrames; ++frame) {
        size_t before = filecalls::Recorded().size();
        Frame();
        size_t checks = filecalls::Recorded().size() - before;
        EXPECT_GE(checks, 2u) << "frame " << frame;
        EXPECT_LE(checks, 3u) << "frame " << frame;
    }
    EXPECT_EQ(static_cast<size_t>(rounds * (files + 1)), filecalls::Stamps().size());
    EXPECT_EQ(filecalls::Stamps().size(), filecalls::Recorded().size()) << "nothing but the stamps";
    EXPECT_EQ(static_cast<size_t>(rounds), filecalls::StampsOf(ini));
    for (int i = 0; i < files; ++i) {
        EXPECT_EQ(static_cast<size_t>(rounds), filecalls::StampsOf(folder.Path("w" + Index(i) + ".wav"))) << i;
    }
}

// Off (missing, or 0), the module makes no file call at all once it has
// loaded its sounds, and an edit changes nothing; on, the same run checks its
// files and takes the edits. An edit that turns it off stops the checks.
struct Setting {
    const char* what;
    const char* key;
    bool on;
};

class LiveReloadSettingTest : public LiveReloadTest, public ::testing::WithParamInterface<Setting> {};

TEST_P(LiveReloadSettingTest, OffTheModuleLooksAtNoFileAfterItsLoad) {
    const Setting& s = GetParam();
    std::string sounds = "[Sounds]\nSound00=a.wav\nSound01=b.wav,-600\n";
    WriteTone("a.wav", 3.0);
    WriteTone("b.wav", 3.0);
    Start(std::string("MaxSounds=2\n") + s.key, sounds);
    Command(0, 2);
    Command(1, 12);
    Frame();
    filecalls::Clear();
    ResetFakeDirectSound();

    ASSERT_TRUE(EditFile(ini, std::string("[Config]\nMaxSounds=2\n") + s.key + sounds + "Sound02=c.wav\n"));
    ASSERT_TRUE(EditFile(folder.Path("b.wav"), ToneWave(1.0, 500.0)));
    Frames(3 * RoundFrames);
    if (!s.on) {
        EXPECT_EQ(0u, filecalls::Recorded().size()) << filecalls::Recorded()[0].function;
        EXPECT_EQ(0u, CountDsCalls(DsCall::CreateSecondaryBuffer)) << "an edit was taken";
        return;
    }
    EXPECT_GE(filecalls::StampsOf(ini), 2u);
    EXPECT_GE(CountDsCalls(DsCall::CreateSecondaryBuffer), 1u) << "the edits were not taken";

    // An edit that turns it off: loaded once more, then no file call.
    ASSERT_TRUE(EditFile(ini, "[Config]\nMaxSounds=2\nLiveReload=0\n" + sounds));
    Frames(3 * RoundFrames);
    filecalls::Clear();
    ResetFakeDirectSound();
    ASSERT_TRUE(EditFile(ini, "[Config]\nMaxSounds=2\nLiveReload=1\n" + sounds));
    Frames(3 * RoundFrames);
    EXPECT_EQ(0u, filecalls::Recorded().size()) << filecalls::Recorded()[0].function;
    EXPECT_EQ(0u, CountDsCalls(DsCall::CreateSecondaryBuffer));
}

INSTANTIATE_TEST_SUITE_P(Keys, LiveReloadSettingTest,
                         ::testing::Values(Setting{"missing", "", false}, Setting{"0", "LiveReload=0\n", false},
                                           Setting{"1", "LiveReload=1\n", true}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             return std::string(info.param.on ? "On" : "Off") + (info.param.key[0] ? "Written" : "Missing");
                         });

// [SECTION] Boxes ---------------------------------------------------------------

// A box is modal: its loop fires the module's timer, as a real box's does.
// While a box from a failure is open the builder mends the file; no check and
// no reload runs inside the box (the tick it would run in is skipped), and
// the mend is taken by the checks after it closes. The box comes from a
// first load that failed or from the check that took a broken edit.
class BoxOpenTest : public LiveReloadTest, public ::testing::WithParamInterface<bool> {
protected:
    static BoxOpenTest*& Current() {
        static BoxOpenTest* test = nullptr;
        return test;
    }
    typedef int(WINAPI* BoxFn)(HWND, LPCSTR, LPCSTR, UINT);
    static BoxFn& Captured() {
        static BoxFn captured = nullptr;
        return captured;
    }
    // In the first warning box: the good file is written, and the stamps
    // taken while the box is open are counted.
    static int WINAPI Box(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
        BoxOpenTest* test = Current();
        size_t stamps = filecalls::Stamps().size();
        if ((flags & MB_ICONWARNING) && !test->mendedInBox) {
            test->mendedInBox = EditFile(test->path, wav::PcmWave(1, 22050, 16, test->goodSamples));
        }
        int result = Captured()(owner, text, caption, flags);
        test->stampsInBoxes += filecalls::Stamps().size() - stamps;
        return result;
    }

    // Ticks of the timer alone: the gauge is never updated, so the timer
    // lives on and fires inside each box.
    void StartOnTheTimer(const std::string& iniText) {
        ASSERT_TRUE(UseFakeDirectSound(module.Handle()));
        ASSERT_GT(filecalls::Watch(module.Handle()), 0);
        EXPECT_TRUE(simconnect::HideSimConnect(module.Handle()));
        Current() = this;
        Captured() = reinterpret_cast<BoxFn>(PatchImport(module.Handle(), "user32.dll", "MessageBoxA",
                                                          reinterpret_cast<void*>(Box)));
        ASSERT_NE(nullptr, Captured());
        StartGauge(WriteIni(iniText).c_str());
        ASSERT_TRUE(Ticks(2));
        ASSERT_EQ(2u, CountDsCalls(DsCall::Create));
    }

    // Timer ticks until the file has been checked `count` more times.
    void TicksUntilChecked(int count) {
        size_t target = filecalls::StampsOf(path) + static_cast<size_t>(count);
        for (int tick = 0; tick < (count + 1) * RoundFrames && filecalls::StampsOf(path) < target; ++tick) {
            ASSERT_TRUE(Ticks(1));
        }
        ASSERT_EQ(target, filecalls::StampsOf(path));
    }

    std::string path;
    std::string goodSamples = ToneSamples(0.5, 600.0);
    bool mendedInBox = false;
    size_t stampsInBoxes = 0;
};

TEST_P(BoxOpenTest, NoReloadRunsWhileABoxFromAnEarlierFailureIsOpen) {
    bool brokenByAnEdit = GetParam();
    path = brokenByAnEdit ? WriteTone("sound.wav", 3.0) : folder.Write("sound.wav", "not a wave");
    StartOnTheTimer("[Config]\nMaxSounds=1\nLiveReload=1\n[Sounds]\nSound00=sound.wav\n");
    SetTimerFiresInBox(3 * RoundFrames);  // more than two rounds of checks, were they run
    SetVar(ControlOf(0), brokenByAnEdit ? 2 : 1);
    ASSERT_TRUE(Ticks(1));
    if (brokenByAnEdit) {
        ASSERT_EQ(1u, CountDsCalls(DsCall::Play));
        ASSERT_TRUE(EditFile(path, Bytes("RIFF\x04\0\0\0WAVE")));
        TicksUntilChecked(2);
    }
    std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(2u, warnings.size()) << "the file's box and the load box";
    EXPECT_EQ("LSF - Load Sound File Failed\n" + path, warnings[1]);
    ASSERT_TRUE(mendedInBox);
    EXPECT_EQ(0u, stampsInBoxes) << "a check ran inside a box";
    EXPECT_EQ(1, MostBoxesOpenAtOnce()) << "a box opened inside another";
    EXPECT_EQ(ErrorFlag, GetVar(ControlOf(0)));

    // The checks after the boxes: the one that sees the mend, the one that takes it.
    ResetFakeDirectSound();
    TicksUntilChecked(2);
    EXPECT_EQ(2u, Warnings().size());
    if (!brokenByAnEdit) SetVar(ControlOf(0), 1);
    ASSERT_TRUE(Ticks(1));
    std::vector<DsCallRecord> played = DsCalls();
    EXPECT_EQ(Args{brokenByAnEdit ? Looping : Once}, ArgsOf(played, DsCall::Play));
    EXPECT_EQ(goodSamples, BufferBytes(NewBuffer(played)));
    SetTimerFiresInBox(0);
}

INSTANTIATE_TEST_SUITE_P(FailedAt, BoxOpenTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AnEdit" : "ItsFirstLoad");
                         });
