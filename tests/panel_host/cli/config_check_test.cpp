// panelhost check: what it finds in small configurations, each with one
// problem, and that it finds nothing in a clean one; the same findings
// whether or not the device part runs; and what the real module shows when
// it preloads the sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/config_check.h"
#include "temp_folder.h"
#include "test_paths.h"
#include "wav_builder.h"

using namespace panelhost;
using wav::PcmWave;
using wav::Tone16;

namespace {

// 2205 samples at 22050 Hz last a tenth of a second, the "0.10 s" that the listing test expects in
// the report, so the two change together.
std::string ToneWave() { return PcmWave(1, 22050, 16, Tone16(22050, 2205, 440, 0.5)); }

// The finding lines of a report: those that begin with a severity.
std::vector<std::string> Findings(const std::string& report) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        // On a last line without a line end, `end` is npos; the length is then far too large and
        // substr cuts it to what is left.
        std::string line = report.substr(at, end - at);
        // The blank after the severity is part of the match. The lines for keys, sounds, waves and
        // the device, and the closing count ("0 errors, 0 warnings"), begin otherwise and are left
        // out.
        if (line.rfind("error ", 0) == 0 || line.rfind("warning ", 0) == 0) lines.push_back(line);
        // npos is handled apart because npos + 1 wraps to 0, which would start the report over and
        // never end the loop.
        at = end == std::string::npos ? report.size() : end + 1;
    }
    return lines;
}

// Looks among the findings only, so a `start` that begins a "key" or "sound" line is never found.
bool HasLine(const std::string& report, const std::string& start) {
    for (const std::string& line : Findings(report)) {
        if (line.rfind(start, 0) == 0) return true;
    }
    return false;
}

// The clean file, a key a line: "Section|Key=value".
const char* const CLEAN_KEYS[] = {
    "Config|MaxSounds=2",
    "Sounds|Sound00=tone.wav,-600", "Sounds|Sound01=other.wav",
    "LVars|Lvar00=engine",          "LVars|Lvar01=gear",
    "Volume_Variables|Lvar00=engine_volume",
};

// One character over the larger of the two limits tested (127 for a control's name, 129 for an
// engine-wide one), so it breaks both. It stands before PROBLEMS, whose entries are built from it
// at start-up in the order of definition.
const std::string LONG_NAME(130, 'n');

// `error` also sets the count expected in `problems`: 1 for an error, 0 for a warning, which is
// reported but not counted.
struct ProblemCase {
    const char* what;
    std::string change;    // "Section|Key=value": replaces that key of the clean file, or adds it
    const char* finding;   // the start of the one finding it gives
    bool error;
};

// Each change must upset one thing only, as the test wants exactly one finding. "ENGINE" and
// "TONE.wav" differ from the clean file's words in case alone, so they also hold the check to
// comparing without regard to case.
const ProblemCase PROBLEMS[] = {
    {"missing file", "Sounds|Sound01=missing.wav", "error   [Sounds] Sound01: the file ", true},
    {"text, not RIFF", "Sounds|Sound01=text.wav", "error   [Sounds] Sound01: the file ", true},
    {"compressed format", "Sounds|Sound01=adpcm.wav", "error   [Sounds] Sound01: DirectSound refuses", true},
    {"rate DirectSound refuses", "Sounds|Sound01=slow.wav", "error   [Sounds] Sound01: DirectSound refuses", true},
    {"bytes a second that lie", "Sounds|Sound01=lying.wav", "error   [Sounds] Sound01: DirectSound refuses", true},
    {"long control name", "LVars|Lvar01=" + LONG_NAME, "error   [LVars] Lvar01: longer than 127", true},
    {"long engine-wide name", "Config|VolumeVarIn=" + LONG_NAME, "error   [Config] VolumeVarIn: longer than 129",
     true},
    {"two sounds on one control", "LVars|Lvar01=ENGINE", "error   [LVars] Lvar01: sounds 00 and 01 share", true},
    {"a sound without a control", "LVars|Lvar01=", "warning [LVars] Lvar01: no control variable", false},
    {"two sounds on one file", "Sounds|Sound01=TONE.wav", "warning [Sounds] Sound01: shares its file with Sound00",
     false},
    {"MaxSounds cut", "Config|MaxSounds=00002", "warning [Config] MaxSounds: only the first 4", false},
    {"MaxSounds not a number", "Config|MaxSounds=2x", "warning [Config] MaxSounds: not a whole number", false},
    {"ErrorFlag a play state", "Config|ErrorFlag=2", "warning [Config] ErrorFlag: 1 to 99", false},
    {"live reload on", "Config|LiveReload=1", "warning [Config] LiveReload: on", false},
    {"a percentage", "Sounds|Sound01=other.wav,80", "warning [Sounds] Sound01: a percentage switches the whole file",
     false},
};

class ConfigCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Write("tone.wav", ToneWave());
        folder.Write("other.wav", PcmWave(2, 44100, 16, Tone16(44100, 4410, 440, 0.5)));
        folder.Write("text.wav", "this is text, not RIFF");
        // Format tag 2 at 4 bits a sample: a well-formed RIFF file whose sound is not plain PCM.
        folder.Write("adpcm.wav", wav::Riff("WAVE", wav::Chunk("fmt ", wav::Fmt(2, 1, 22050, 4, wav::Le16(0))) +
                                                        wav::Chunk("data", std::string(400, '\0'))));
        // 50 Hz lies below the 100 Hz that is DirectSound's lowest buffer rate.
        folder.Write("slow.wav", PcmWave(1, 50, 16, std::string(400, '\0')));
        // The bytes a second follow the tag (2 bytes), the channels (2) and the rate (4), hence
        // offset 8. One 16-bit channel at 22050 Hz needs 44100; 1000 contradicts the other fields,
        // which stay right.
        std::string lying = wav::Fmt(1, 1, 22050, 16);
        lying.replace(8, 4, wav::Le32(1000));  // nAvgBytesPerSec
        folder.Write("lying.wav", wav::Riff("WAVE", wav::Chunk("fmt ", lying) + wav::Chunk("data", std::string(400, '\0'))));
    }

    // The clean file with `change` ("Section|Key=value") in place of its key.
    std::string Ini(const std::string& change) {
        std::vector<std::string> keys(std::begin(CLEAN_KEYS), std::end(CLEAN_KEYS));
        // "Sounds|Sound01=missing.wav" gives "Sounds|Sound01=". The "=" keeps a key from matching
        // a longer one that begins alike. For an empty change, npos + 1 is 0 and the prefix is
        // empty, which would match every key; the tests for an empty change below prevent that.
        std::string changedKey = change.substr(0, change.find('=') + 1);
        bool replaced = false;
        for (std::string& key : keys) {
            if (!change.empty() && key.rfind(changedKey, 0) == 0) key = change, replaced = true;
        }
        // Keys the clean file lacks, such as ErrorFlag or LiveReload, come here and end up last in
        // their section.
        if (!change.empty() && !replaced) keys.push_back(change);
        std::string text;
        // A key is written only under one of these four sections; a change naming another would be
        // dropped without a word.
        for (const char* section : {"Config", "Sounds", "LVars", "Volume_Variables"}) {
            text += std::string("[") + section + "]\n";
            for (const std::string& key : keys) {
                if (key.rfind(std::string(section) + "|", 0) == 0) text += key.substr(key.find('|') + 1) + "\n";
            }
        }
        // Every call writes the same sound.ini, so a configuration must be checked before the next
        // one is made.
        return folder.Write("sound.ini", text);
    }

    // googletest builds a new fixture for each test, so no test sees the files of another.
    TempFolder folder;
};

TEST_F(ConfigCheckTest, ACleanConfigurationHasNoFindingsWithOrWithoutTheDevice) {
    std::string ini = Ini("");
    for (bool device : {true, false}) {
        // The only call here that names the real module for a clean file: the device part, too,
        // must add no finding.
        ConfigCheck check = CheckSoundConfig(BinPath("kx4_sound.gau"), ini, CheckOptions{device});
        EXPECT_TRUE(Findings(check.report).empty()) << check.report;
        EXPECT_EQ(0, check.problems);
        EXPECT_NE(std::string::npos, check.report.find("0 errors, 0 warnings\n")) << check.report;
        EXPECT_EQ(device, check.deviceTried) << check.report;
    }
}

TEST_F(ConfigCheckTest, EachProblemGivesItsOneFindingTheSameWithoutTheDevice) {
    for (const ProblemCase& c : PROBLEMS) {
        std::string ini = Ini(c.change);
        ConfigCheck withDevice = CheckSoundConfig("", ini, CheckOptions{true});
        ConfigCheck without = CheckSoundConfig("", ini, CheckOptions{false});
        std::vector<std::string> found = Findings(withDevice.report);
        // An ASSERT, since found[0] is read next; a failure here also ends the loop, leaving the
        // later cases untried.
        ASSERT_EQ(1u, found.size()) << c.what << "\n" << withDevice.report;
        EXPECT_EQ(0u, found[0].find(c.finding)) << c.what << "\n" << found[0];
        // Compares the whole lines, not just their starts, so even the wording may not depend on
        // the device.
        EXPECT_EQ(found, Findings(without.report)) << c.what << "\n" << without.report;
        EXPECT_EQ(c.error ? 1 : 0, withDevice.problems) << c.what;
        EXPECT_NE(std::string::npos, without.report.find("device  not tried: not asked to")) << without.report;
    }
}

TEST_F(ConfigCheckTest, ListsEveryKeyWithTheValueTakenAndItsDefault) {
    // 50 lies in the range 1 to 99 that the check warns of, so the value taken must be the default
    // -1 while the report still quotes the "50" written.
    ConfigCheck check = CheckSoundConfig("", Ini("Config|ErrorFlag=50"), CheckOptions{false});
    const std::string& r = check.report;
    EXPECT_NE(std::string::npos, r.find("key     [Config] MaxSounds = 2 (written \"2\"; default 10)\n")) << r;
    EXPECT_NE(std::string::npos, r.find("key     [Config] ErrorFlag = -1 (written \"50\"; default -1)\n")) << r;
    EXPECT_NE(std::string::npos, r.find("key     [Config] LoopOut = kvz_xml_sound_loop_out (missing; default "
                                        "kvz_xml_sound_loop_out)\n")) << r;
    // One line gathers what three sections say of sound 00: its file and volume, its control and
    // its volume variable.
    EXPECT_NE(std::string::npos, r.find("sound   00: " + folder.Path("tone.wav") +
                                        ", volume -600, control engine, volume engine_volume\n")) << r;
    EXPECT_NE(std::string::npos, r.find("wav     " + folder.Path("tone.wav") +
                                        ": format 1, 1 channel, 22050 Hz, 16 bits, 0.10 s\n")) << r;
}

TEST_F(ConfigCheckTest, TheModulePreloadsEverySoundWhenTheDeviceIsThere) {
    ConfigCheck check = CheckSoundConfig(BinPath("kx4_sound.gau"), Ini("Sounds|Sound01=missing.wav"), CheckOptions{true});
    // Where the device part cannot run this test fails rather than being skipped, as the lines
    // below come from that part.
    ASSERT_TRUE(check.deviceTried) << check.report;
    EXPECT_NE(std::string::npos, check.report.find(": 1 of 2 sounds preloaded\n")) << check.report;
    // This is the message the module itself shows, passed on as a finding; the path after the "|"
    // ties it to the missing file.
    EXPECT_TRUE(HasLine(check.report, "error   [Sounds] Sound01: the module shows \"LSF - Load Sound File Failed|" +
                                          folder.Path("missing.wav"))) << check.report;
}

TEST(ConfigCheckFileTest, AMissingFileIsOneError) {
    // The count of 1 also says that an absent INI is not followed by errors about the keys and
    // sounds it does not hold.
    ConfigCheck check = CheckSoundConfig("", "Z:\\no\\such\\sound.ini");
    EXPECT_EQ(1, check.problems);
    EXPECT_TRUE(HasLine(check.report, "error   [Config] (file): no such file")) << check.report;
}

}  // namespace
