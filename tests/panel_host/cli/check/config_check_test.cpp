// panelhost check: what it finds in small configurations, each with one
// problem, and that it finds nothing in a clean one; one line a problem,
// the module's boxes beside the cause; the same findings whether or not the
// device part runs, with the real module preloading the sounds or without
// it; and the device line saying what this machine's DirectSound was
// offered and what it answered.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "cli/check/config_check.h"
#include "directsound/fake_dsound.h"
#include "temp_folder.h"
#include "test_paths.h"
#include "wav_builder.h"

using namespace panelhost;
using wav::PcmWave;
using wav::Tone16;

namespace {

std::string ToneWave() { return PcmWave(1, 22050, 16, Tone16(22050, 2205, 440, 0.5)); }

std::vector<std::string> LinesStarting(const std::string& report, const std::vector<std::string>& starts) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        std::string line = report.substr(at, end - at);
        for (const std::string& start : starts) {
            if (line.rfind(start, 0) == 0) lines.push_back(line);
        }
        at = end == std::string::npos ? report.size() : end + 1;
    }
    return lines;
}

// The finding lines of a report, "FILE:LINE: severity: ...", each with its
// file's folder left out: "sound.ini:5: error: [Sounds] Sound01: ...".
std::vector<std::string> Findings(const std::string& report) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        std::string line = report.substr(at, end - at);
        at = end == std::string::npos ? report.size() : end + 1;
        size_t severity = line.find(": error: ") != std::string::npos ? line.find(": error: ") : line.find(": warning: ");
        if (severity == std::string::npos || line.rfind("key ", 0) == 0 || line.rfind("sound ", 0) == 0) continue;
        size_t folder = line.find_last_of('\\', severity);
        lines.push_back(folder == std::string::npos ? line : line.substr(folder + 1));
    }
    return lines;
}

bool Has(const std::string& report, const std::string& text) { return report.find(text) != std::string::npos; }

// The clean file, a key a line: "Section|Key=value".
const char* const CLEAN_KEYS[] = {
    "Config|MaxSounds=2",
    "Sounds|Sound00=tone.wav,-600", "Sounds|Sound01=other.wav",
    "LVars|Lvar00=engine",          "LVars|Lvar01=gear",
    "Volume_Variables|Lvar00=engine_volume",
};

const std::string LONG_NAME(130, 'n');

struct ProblemCase {
    const char* what;
    std::string change;  // "Section|Key=value": replaces that key of the clean file, or adds it
    const char* start;   // the start of the one finding it gives
    const char* phrase;  // what the finding says
    bool error;
};

// The clean file's lines: 1 [Config], 2 MaxSounds, 3 [Sounds], 4 Sound00,
// 5 Sound01, 6 [LVars], 7 Lvar00, 8 Lvar01, 9 [Volume_Variables], 10 Lvar00;
// a key added goes at the end of its section.
const ProblemCase PROBLEMS[] = {
    {"missing file", "Sounds|Sound01=missing.wav", "sound.ini:5: error: [Sounds] Sound01: the file ", "does not exist",
     true},
    {"text, not RIFF", "Sounds|Sound01=text.wav", "sound.ini:5: error: [Sounds] Sound01: the file ",
     "is not a RIFF/WAVE file", true},
    {"big-endian", "Sounds|Sound01=rifx.wav", "sound.ini:5: error: [Sounds] Sound01: the file ",
     "is a big-endian WAV (RIFX), which the simulator does not read; save it as a little-endian (RIFF) WAV file", true},
    {"data cut short", "Sounds|Sound01=cut.wav", "sound.ini:5: error: [Sounds] Sound01: the file ",
     "is cut short: its \"data\" chunk claims 17640 bytes and 944 are there; save it again", true},
    {"one frame", "Sounds|Sound01=one_frame.wav", "sound.ini:5: error: [Sounds] Sound01: DirectSound refuses ",
     "its samples take 2 bytes, below the 4 bytes of DirectSound's smallest buffer", true},
    {"compressed format", "Sounds|Sound01=adpcm.wav", "sound.ini:5: error: [Sounds] Sound01: DirectSound refuses",
     "compressed", true},
    {"64-bit float", "Sounds|Sound01=float64.wav", "sound.ini:5: error: [Sounds] Sound01: DirectSound refuses",
     "floating-point samples of 64 bits", true},
    {"rate DirectSound refuses", "Sounds|Sound01=slow.wav", "sound.ini:5: error: [Sounds] Sound01: DirectSound refuses",
     "a rate outside", true},
    {"bytes a second that lie", "Sounds|Sound01=lying.wav", "sound.ini:5: error: [Sounds] Sound01: DirectSound refuses",
     "bytes a second", true},
    {"long control name", "LVars|Lvar01=" + LONG_NAME, "sound.ini:8: error: [LVars] Lvar01: longer than 127",
     "binds no", true},
    {"long engine-wide name", "Config|VolumeVarIn=" + LONG_NAME,
     "sound.ini:3: error: [Config] VolumeVarIn: longer than 129", "binds no", true},
    {"two sounds on one control", "LVars|Lvar01=ENGINE", "sound.ini:8: error: [LVars] Lvar01: sounds 00 and 01 share",
     "the control variable ENGINE", true},
    {"a sound without a control", "LVars|Lvar01=", "sound.ini:8: warning: [LVars] Lvar01: no control variable",
     "kvz_xml_id_01", false},
    {"two sounds on one file", "Sounds|Sound01=TONE.wav",
     "sound.ini:5: warning: [Sounds] Sound01: shares its file with Sound00", "one sound", false},
    {"MaxSounds cut", "Config|MaxSounds=00020", "sound.ini:2: warning: [Config] MaxSounds: only the first 4",
     "takes 2", false},
    {"MaxSounds not a number", "Config|MaxSounds=2x", "sound.ini:2: warning: [Config] MaxSounds: not a whole number",
     "takes 2", false},
    {"ErrorFlag a play state", "Config|ErrorFlag=2", "sound.ini:3: warning: [Config] ErrorFlag: 1 to 99", "takes -1",
     false},
    {"live reload on", "Config|LiveReload=1", "sound.ini:3: warning: [Config] LiveReload: on", "released", false},
    {"a flight recorded", "Config|RecordFlight=flight.scn", "sound.ini:3: warning: [Config] RecordFlight: on",
     "released", false},
    {"a percentage", "Sounds|Sound01=other.wav,80",
     "sound.ini:5: warning: [Sounds] Sound01: a percentage switches the whole file", "OldVolumeControl=1", false},
    {"float without cbSize", "Sounds|Sound01=float16fmt.wav",
     "sound.ini:5: warning: [Sounds] Sound01: not 8- or 16-bit PCM", "older DirectSound", false},
    // What the module never reads, with the closest it does.
    {"a key misspelt", "Config|MaxSound=2", "sound.ini:3: warning: [Config] MaxSound: the module never reads a key",
     "the closest it reads is MaxSounds", false},
    {"a sound's key without its 0", "Sounds|Sound1=other.wav",
     "sound.ini:6: warning: [Sounds] Sound1: the module never reads a key", "the closest it reads is Sound01", false},
    {"a sound beyond MaxSounds", "Sounds|Sound02=other.wav",
     "sound.ini:6: warning: [Sounds] Sound02: beyond MaxSounds: the module reads 2 sounds (Sound00 to Sound01)",
     "set MaxSounds=3 to read this one", false},
    {"a key twice", "+LVars|Lvar00=gear_twin", "sound.ini:9: warning: [LVars] Lvar00: written again",
     "the module takes the first (line 7)", false},
};

std::string FloatSamples(size_t frames, int bytes) { return std::string(frames * bytes, '\0'); }

class ConfigCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Write("tone.wav", ToneWave());
        folder.Write("other.wav", PcmWave(2, 44100, 16, Tone16(44100, 4410, 440, 0.5)));
        folder.Write("text.wav", "this is text, not RIFF");
        std::string fmt = wav::Chunk("fmt ", wav::Fmt(1, 1, 22050, 16));
        folder.Write("rifx.wav", wav::Riff("WAVE", fmt + wav::Chunk("data", std::string(400, '\0')), "RIFX"));
        folder.Write("cut.wav", wav::Riff("WAVE", fmt + wav::Chunk("data", Tone16(22050, 472, 440, 0.5), 17640)));
        folder.Write("one_frame.wav", PcmWave(1, 22050, 16, wav::Le16(1000)));
        folder.Write("adpcm.wav", wav::Riff("WAVE", wav::Chunk("fmt ", wav::Fmt(2, 1, 22050, 4, wav::Le16(0))) +
                                                        wav::Chunk("data", std::string(400, '\0'))));
        folder.Write("float64.wav", wav::Riff("WAVE", wav::Chunk("fmt ", wav::Fmt(3, 1, 22050, 64, wav::Le16(0))) +
                                                          wav::Chunk("data", FloatSamples(2205, 8))));
        // As Audacity writes a float file: a 16-byte "fmt " and a "fact" after it.
        folder.Write("float16fmt.wav", wav::Riff("WAVE", wav::Chunk("fmt ", wav::Fmt(3, 1, 22050, 32)) +
                                                             wav::Chunk("fact", wav::Le32(2205)) +
                                                             wav::Chunk("data", FloatSamples(2205, 4))));
        folder.Write("slow.wav", PcmWave(1, 50, 16, std::string(400, '\0')));
        std::string lying = wav::Fmt(1, 1, 22050, 16);
        lying.replace(8, 4, wav::Le32(1000));  // nAvgBytesPerSec
        folder.Write("lying.wav", wav::Riff("WAVE", wav::Chunk("fmt ", lying) + wav::Chunk("data", std::string(400, '\0'))));
    }
    void TearDown() override { ResetFakeDirectSound(); }

    // The clean file with `change` ("Section|Key=value") in place of its key;
    // "+Section|Key=value" adds the key again at the end of its section.
    std::string Ini(std::string change) {
        std::vector<std::string> keys(std::begin(CLEAN_KEYS), std::end(CLEAN_KEYS));
        bool again = !change.empty() && change[0] == '+';
        if (again) change.erase(0, 1);
        std::string changedKey = change.substr(0, change.find('=') + 1);
        bool replaced = false;
        for (std::string& key : keys) {
            if (!change.empty() && !again && key.rfind(changedKey, 0) == 0) key = change, replaced = true;
        }
        if (!change.empty() && !replaced) keys.push_back(change);
        std::string text;
        for (const char* section : {"Config", "Sounds", "LVars", "Volume_Variables"}) {
            text += std::string("[") + section + "]\n";
            for (const std::string& key : keys) {
                if (key.rfind(std::string(section) + "|", 0) == 0) text += key.substr(key.find('|') + 1) + "\n";
            }
        }
        return folder.Write("sound.ini", text);
    }

    const std::string module = BinPath("kx4_sound.gau");
    TempFolder folder;
};

TEST_F(ConfigCheckTest, ACleanConfigurationHasNoFindingsWithOrWithoutTheDevice) {
    std::string ini = Ini("");
    for (bool device : {true, false}) {
        ConfigCheck check = CheckSoundConfig(module, ini, CheckOptions{device});
        EXPECT_TRUE(Findings(check.report).empty()) << check.report;
        EXPECT_EQ(0, check.problems);
        EXPECT_TRUE(Has(check.report, ": 2 of 2 sounds preloaded, on the host's rendered DirectSound")) << check.report;
        EXPECT_TRUE(Has(check.report, "0 errors, 0 warnings\n")) << check.report;
        EXPECT_EQ(device, check.deviceTried) << check.report;
    }
}

// Without the module and with it preloading the sounds, with the device part
// and without: one line, the same each way but for what the module showed,
// which stands beside the cause in that line.
TEST_F(ConfigCheckTest, EachProblemGivesItsOneFindingTheSameWithoutTheDevice) {
    for (const ProblemCase& c : PROBLEMS) {
        SCOPED_TRACE(c.what);
        std::string ini = Ini(c.change);
        ConfigCheck alone = CheckSoundConfig("", ini, CheckOptions{false});
        ConfigCheck withDevice = CheckSoundConfig(module, ini, CheckOptions{true});
        ConfigCheck without = CheckSoundConfig(module, ini, CheckOptions{false});
        std::vector<std::string> found = Findings(withDevice.report);
        ASSERT_EQ(1u, found.size()) << withDevice.report;
        EXPECT_EQ(0u, found[0].find(c.start)) << found[0];
        EXPECT_TRUE(Has(found[0], c.phrase)) << found[0];
        EXPECT_EQ(found, Findings(without.report)) << without.report;
        ASSERT_EQ(1u, Findings(alone.report).size()) << alone.report;
        EXPECT_EQ(0u, found[0].find(Findings(alone.report)[0])) << "the module's boxes only added:\n" << alone.report;
        EXPECT_EQ(c.error ? 1 : 0, withDevice.problems);
        EXPECT_TRUE(Has(without.report, "device  not tried: not asked to")) << without.report;
    }
}

// A file the module cannot load shows its boxes when it is preloaded: they
// stand in the one line of the cause, as a run of the same file shows them.
TEST_F(ConfigCheckTest, TheModulesBoxesStandBesideTheCause) {
    const struct {
        const char* file;
        const char* boxes;  // what the line ends with
    } cases[] = {
        {"missing.wav", "(the module shows \"Error Encountered|File not found.||Full Error Code 0x2|Location 5|"},
        {"cut.wav", "Location 8|"},
        {"float64.wav", "Location 6|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ConfigCheck check = CheckSoundConfig(module, Ini(std::string("Sounds|Sound01=") + c.file), CheckOptions{false});
        std::vector<std::string> found = Findings(check.report);
        ASSERT_EQ(1u, found.size()) << check.report;
        EXPECT_TRUE(Has(found[0], c.boxes)) << found[0];
        EXPECT_TRUE(Has(found[0], "\" and \"LSF - Load Sound File Failed|" + folder.Path(c.file) + "\")")) << found[0];
        EXPECT_TRUE(Has(check.report, ": 1 of 2 sounds preloaded, on the host's rendered DirectSound as a run plays "
                                      "them; not Sound01\n")) << check.report;
    }
}

TEST_F(ConfigCheckTest, ListsEveryKeyWithTheValueTakenAndItsDefault) {
    ConfigCheck check = CheckSoundConfig("", Ini("Config|ErrorFlag=50"), CheckOptions{false});
    const std::string& r = check.report;
    EXPECT_TRUE(Has(r, "key     [Config] MaxSounds = 2 (written \"2\"; default 10)\n")) << r;
    EXPECT_TRUE(Has(r, "key     [Config] ErrorFlag = -1 (written \"50\"; default -1)\n")) << r;
    EXPECT_TRUE(Has(r, "key     [Config] LoopOut = kvz_xml_sound_loop_out (missing; default kvz_xml_sound_loop_out)\n"))
        << r;
    EXPECT_TRUE(Has(r, "key     [Config] GlobalCommands = KVZGlobals (missing; default KVZGlobals)\n")) << r;
    EXPECT_TRUE(Has(r, "sound   00: " + folder.Path("tone.wav") + ", volume -600, control engine, volume engine_volume\n"))
        << r;
    EXPECT_TRUE(Has(r, "wav     " + folder.Path("tone.wav") + ": format 1, 1 channel, 22050 Hz, 16 bits, 0.10 s\n")) << r;
    EXPECT_TRUE(Has(r, "module  not tried: no module to preload the sounds")) << r;
}

TEST_F(ConfigCheckTest, ACutFileSaysHowMuchOfItIsThere) {
    ConfigCheck check = CheckSoundConfig("", Ini("Sounds|Sound01=cut.wav"), CheckOptions{false});
    EXPECT_TRUE(Has(check.report, "wav     " + folder.Path("cut.wav") + ": format 1, 1 channel, 22050 Hz, 16 bits, "
                                  "0.02 s, cut short: 944 of the 17640 bytes its \"data\" chunk claims\n"))
        << check.report;
}

// What this machine's DirectSound was offered and what it answered: every
// file the rules take, each answer where they differ; a file the rules
// refuse is not offered, and says so.
TEST_F(ConfigCheckTest, TheDeviceLineSaysWhatWasOfferedAndWhatCameOfIt) {
    ConfigCheck accepted = CheckSoundConfig(module, Ini(""), CheckOptions{true});
    ASSERT_TRUE(accepted.deviceTried) << "no audio device here: " << accepted.report;
    EXPECT_EQ((std::vector<std::string>{"device  tried: this machine's DirectSound took every file offered (2)"}),
              LinesStarting(accepted.report, {"device "}));

    ConfigCheck notOffered = CheckSoundConfig(module, Ini("Sounds|Sound01=float64.wav"), CheckOptions{true});
    EXPECT_EQ((std::vector<std::string>{"device  tried: this machine's DirectSound took every file offered (1)",
                                        "device    not offered, refused above: Sound01"}),
              LinesStarting(notOffered.report, {"device "}));

    // The device refuses the first buffer it is asked for: the module's
    // preload, on the host's rendered DirectSound, is not touched by that.
    FailDsCall(DsCall::CreateSecondaryBuffer, DSERR_BADFORMAT, 1);
    ConfigCheck refused = CheckSoundConfig(module, Ini(""), CheckOptions{true});
    EXPECT_EQ((std::vector<std::string>{"device  tried: this machine's DirectSound took 1 of the 2 files offered",
                                        "device    refused (0x88780064): Sound00, " + folder.Path("tone.wav")}),
              LinesStarting(refused.report, {"device "}));
    EXPECT_EQ((std::vector<std::string>{"sound.ini:4: error: [Sounds] Sound00: this machine's DirectSound refuses "
                                        "the format (0x88780064); save it as 16-bit PCM"}),
              Findings(refused.report));
    EXPECT_TRUE(Has(refused.report, ": 2 of 2 sounds preloaded")) << refused.report;
}

// An empty file says so first; every key then takes its default, which that
// one line says instead of a line a key.
TEST_F(ConfigCheckTest, AnEmptyFileSaysSoFirst) {
    for (const char* text : {"", "; only a comment\n\n"}) {
        SCOPED_TRACE(text);
        ConfigCheck check = CheckSoundConfig("", folder.Write("empty.ini", text), CheckOptions{false});
        std::vector<std::string> found = Findings(check.report);
        ASSERT_FALSE(found.empty()) << check.report;
        EXPECT_EQ(0u, found[0].find(std::string("empty.ini:1: warning: ") +
                                    (text[0] == 0 ? "the file is empty (0 bytes)" : "the file has no sections at all") +
                                    ": the module takes every default"))
            << found[0];
        EXPECT_EQ(11u, found.size()) << "the file, then the ten default WAV files that are not there:\n" << check.report;
        EXPECT_EQ(10, check.problems);
    }
}

// A section or key the module never reads is a warning on its line, naming
// the closest it reads where one is close; a second of a section or key is
// never read either (the profile API takes the first).
TEST_F(ConfigCheckTest, WhatTheModuleNeverReadsIsWarnedOfWithTheClosestItReads) {
    const std::string head = "[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav\n";
    const struct {
        std::string text;
        std::vector<std::string> findings;
    } cases[] = {
        {head + "[LVar]\nLvar00=engine\n",
         {"sound.ini:5: warning: [LVar]: the module reads no section of this name, so its one key is not read; the "
          "closest it reads is [LVars]",
          "sound.ini:1: warning: [LVars] Lvar00: no control variable: the module makes up kvz_xml_id_00; name one in "
          "[LVars] Lvar00"}},
        {head + "[LVars]\nLvar00=engine\n[Extra]\nA=1\nB=2\n",
         {"sound.ini:7: warning: [Extra]: the module reads no section of this name, so none of its 2 keys is read; "
          "the sections it reads are [Config], [Sounds], [LVars], [Volume_Variables], [Pan_Variables], "
          "[Frequency_Variables]"}},
        {"maxsounds=1\n" + head + "[LVars]\nLvar00=engine\n",
         {"sound.ini:1: warning: maxsounds: before any section, the module never reads it; move it into its section"}},
        {head + "[LVars]\nLvar00=engine\n[ sounds ]\nSound00=other.wav\n",
         {"sound.ini:7: warning: [sounds]: written again: the module reads the first [sounds] (line 3) only, so its "
          "one key is not read; move it there"}},
        {head + "LiveReload=1\n[LVars]\nLvar00=engine\nSound00=other.wav\n",
         {"sound.ini:5: warning: [Sounds] LiveReload: the module reads it in [Config], not here; move it there",
          "sound.ini:8: warning: [LVars] Sound00: the module reads it in [Sounds], not here; move it there"}},
        {head + "[LVars]\nLvar00=engine\n[Config]\nMaxSounds 2\n",
         {"sound.ini:7: warning: [Config]: written again: the module reads the first [Config] (line 1) only, so its "
          "one key is not read; move it there"}},
        {"[Config]\nMaxSounds=1\nErrorFlag 0\n[Sounds]\nSound00=tone.wav\n[LVars]\nLvar00=engine\n",
         {"sound.ini:3: warning: [Config] ErrorFlag 0: the module never reads a key of this name; the closest it "
          "reads is ErrorFlag"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigCheck check = CheckSoundConfig("", folder.Write("sound.ini", c.text), CheckOptions{false});
        EXPECT_EQ(c.findings, Findings(check.report)) << check.report;
        EXPECT_EQ(0, check.problems);
    }
}

// A module named without a folder is the one beside panelhost (here beside
// the test program), wherever the check is asked from; one Windows will not
// load says why in Windows' words and ours, filed under the module.
TEST_F(ConfigCheckTest, TheModuleIsFoundBesidePanelhostAndAFailedLoadSaysWhy) {
    std::string ini = Ini("");
    char before[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Root().c_str()));
    ConfigCheck bare = CheckSoundConfig("kx4_sound.gau", "sound.ini", CheckOptions{false});
    ConfigCheck missing = CheckSoundConfig("nothere.gau", "sound.ini", CheckOptions{false});
    SetCurrentDirectoryA(before);
    EXPECT_TRUE(Has(bare.report, "module  " + module + ": 2 of 2 sounds preloaded")) << bare.report;
    EXPECT_TRUE(Findings(bare.report).empty()) << bare.report;
    ASSERT_EQ(1u, Findings(missing.report).size()) << missing.report;
    EXPECT_EQ(0u, Findings(missing.report)[0].find("nothere.gau: error: no module nothere.gau: looked for"))
        << missing.report;

    ConfigCheck failed = CheckSoundConfig(BinPath("needs_missing_dll.gau"), ini, CheckOptions{false});
    std::vector<std::string> found = Findings(failed.report);
    ASSERT_EQ(1u, found.size()) << failed.report;
    const std::string start = "needs_missing_dll.gau: error: Windows cannot load it: \"";
    const std::string end = "\" (error 126: the file, or a DLL it needs, is missing)";
    EXPECT_EQ(0u, found[0].find(start)) << found[0];
    ASSERT_GT(found[0].size(), start.size() + end.size()) << "Windows' own words stand between the quotes";
    EXPECT_EQ(end, found[0].substr(found[0].size() - end.size())) << found[0];
    EXPECT_EQ(1, failed.problems);
}

TEST(ConfigCheckFileTest, AMissingFileIsOneError) {
    ConfigCheck check = CheckSoundConfig("", "Z:\\no\\such\\sound.ini");
    EXPECT_EQ(1, check.problems);
    EXPECT_EQ(1u, Findings(check.report).size()) << check.report;
    EXPECT_EQ(0u, Findings(check.report)[0].find("sound.ini: error: no such file")) << check.report;
}

}  // namespace
