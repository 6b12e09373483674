// panelhost check against the real sound module: what it reports of a
// configuration with values the module takes otherwise than written, and of
// sounds that load and that do not.
#include <gtest/gtest.h>

#include <string>

#include "cli/config_check.h"
#include "temp_folder.h"
#include "test_paths.h"
#include "wav_builder.h"

using namespace panelhost;
using wav::PcmWave;
using wav::Tone16;

namespace {

// Runs CheckSoundConfig on real ini and wave files in a temporary folder, then checks the report's
// text and its count of problems. The three tests cover a configuration full of faults, one
// without any, and a path that does not exist. Has looks for a piece of text that ends its line,
// so a longer line that merely starts the same does not count.
bool Has(const std::string& report, const std::string& line) {
    return report.find(line + "\n") != std::string::npos;
}

}  // namespace

TEST(ConfigCheckTest, ReportsValuesTakenOtherwiseAndSoundsThatDoNotLoad) {
    TempFolder folder;
    folder.Write("tone.wav", PcmWave(1, 22050, 16, Tone16(22050, 2205, 440, 0.5)));
    folder.Write("notawave.wav", "this is text, not RIFF");
    // Four values are wrong on purpose: MaxSounds, ErrorFlag and the volumes of Sound00 and
    // Sound03. Two sounds cannot load: missing.wav is never written, and notawave.wav holds plain
    // text.
    std::string ini = folder.Write("sound.ini",
                                   "[Config]\nMaxSounds=4abc\nErrorFlag=7\n"
                                   "[Sounds]\nSound00=tone.wav,abc\nSound01=missing.wav\nSound02=notawave.wav\n"
                                   "Sound03=tone.wav,150\n"
                                   "[LVars]\nLvar00=engine\n");
    ConfigCheck check = CheckSoundConfig(BinPath("kx4_sound.gau"), ini);
    const std::string& r = check.report;
    EXPECT_TRUE(Has(r, "  [Config] MaxSounds=4abc: not a whole number: read as 4")) << r;
    EXPECT_TRUE(Has(r, "  [Config] ErrorFlag=7: 1 to 99 would look like a play state: -1")) << r;
    EXPECT_TRUE(Has(r, "  [Sounds] Sound00=tone.wav,abc: the volume is not a number: 0 (full level)")) << r;
    EXPECT_TRUE(Has(r, "  [Sounds] Sound03=tone.wav,150: a percentage above 100 counts as 100")) << r;
    EXPECT_TRUE(Has(r, "  4 sounds")) << r;
    // Only sound 00 has an [LVars] entry, so it is listed as engine while the others appear under
    // a kvz_xml_id name with their number.
    EXPECT_TRUE(Has(r, "  00 engine: loads")) << r;
    EXPECT_TRUE(Has(r, "  01 kvz_xml_id_01: does not load")) << r;
    EXPECT_TRUE(Has(r, "  02 kvz_xml_id_02: does not load")) << r;
    EXPECT_TRUE(Has(r, "  03 kvz_xml_id_03: loads")) << "shares the loaded tone.wav\n" << r;
    // Searched without Has, so the test does not require the line to end after the path.
    EXPECT_NE(std::string::npos, r.find("      box: LSF - Load Sound File Failed|" + folder.Path("missing.wav"))) << r;
    EXPECT_EQ(6, check.problems) << "four values, two sounds\n" << r;
}

TEST(ConfigCheckTest, AConfigurationWithoutFaultsHasNoProblems) {
    TempFolder folder;
    folder.Write("tone.wav", PcmWave(1, 22050, 16, Tone16(22050, 2205, 440, 0.5)));
    // A negative volume such as -600 is accepted, and leaving out ErrorFlag and the whole [LVars]
    // section counts as no problem.
    std::string ini = folder.Write("sound.ini", "[Config]\nMaxSounds=1\n[Sounds]\nSound00=tone.wav,-600\n");
    ConfigCheck check = CheckSoundConfig(BinPath("kx4_sound.gau"), ini);
    EXPECT_EQ(0, check.problems) << check.report;
    EXPECT_TRUE(Has(check.report, "0 problems")) << check.report;
}

TEST(ConfigCheckTest, AMissingFileIsOneProblem) {
    ConfigCheck check = CheckSoundConfig(BinPath("kx4_sound.gau"), "Z:\\no\\such\\sound.ini");
    EXPECT_EQ(1, check.problems);
    // Compared as a whole, so the report may hold nothing beyond this one line.
    EXPECT_EQ("Z:\\no\\such\\sound.ini: no such file\n", check.report);
}
