// Where a configured sound's file is found, seen from its first use: an INI
// file in a folder whose name holds a comma still loads its sounds, and a
// sound whose path does not fit is refused with the load report at its first
// use instead of opening a cut, perhaps other, file.
#include <gtest/gtest.h>

#include <string>

#include "running_sound_fixture.h"
#include "read_ways.h"

using namespace panelhost;

namespace {

bool AnyWarningStartsWith(const std::vector<std::string>& warnings, const std::string& start) {
    for (const std::string& w : warnings) {
        if (w.compare(0, start.size(), start) == 0) return true;
    }
    return false;
}

}  // namespace

class SoundPathsTest : public RunningSoundTest {
protected:
    // Starts the module with an INI file at a path of the test's choosing.
    void StartWithIniAt(const std::string& relative, const std::string& text) {
        std::string ini = folder.Write(relative, text);
        panelhost::simconnect::HideSimConnect(module.Handle());
        StartGauge(ini.c_str());
        module.Frame();
        module.Frame();
    }
};

TEST_F(SoundPathsTest, AnInstallFolderWithACommaStillLoadsItsSounds) {
    WriteTone("Smith, J\\aircraft\\engine.wav", 0.2);
    StartWithIniAt("Smith, J\\aircraft\\sound.ini",
                   "[Config]\nMaxSounds=2\n[Sounds]\nSound00=engine.wav,-600\nSound01=engine.wav,50\n");
    SetVar("kvz_xml_id_00", 12);
    SetVar("kvz_xml_id_01", 12);
    module.Frame();
    EXPECT_EQ(0.0, GetVar("kvz_xml_id_00"));
    EXPECT_EQ(0.0, GetVar("kvz_xml_id_01"));
    EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
    SetVar("kvz_xml_id_00", 1);
    module.Frame();
    EXPECT_EQ(1.0, GetVar("kvz_xml_id_00")) << "it plays";
}

TEST_F(SoundPathsTest, ASoundWhosePathDoesNotFitIsRefusedAtItsFirstUse) {
    // The INI folder plus a 120-character name passes the 259 characters a path may have.
    std::string longName = std::string(120, 'n') + ".wav";
    std::string deep = std::string(60, 'd') + "\\" + std::string(60, 'e');
    StartWithIniAt(deep + "\\sound.ini", "[Config]\nMaxSounds=1\n[Sounds]\nSound00=" + longName + "\n");
    ASSERT_GT(folder.Path(deep).size() + 1 + longName.size(), 259u);
    SetVar("kvz_xml_id_00", 1);
    module.Frame();
    EXPECT_TRUE(AnyWarningStartsWith(Warnings(), "LSF - Load Sound File Failed\n<path too long>"))
        << (Warnings().empty() ? "no box" : Warnings().back());
    EXPECT_EQ(-1.0, GetVar("kvz_xml_id_00")) << "errorFlagValue";
    module.Frame();
    EXPECT_EQ(-1.0, GetVar("kvz_xml_id_00"));
}

// Every configuration file a test here writes reads the same by the module's
// sections as key by key: checked as each test ends (read_ways.h).
[[maybe_unused]] const bool kReadBothWays = read_ways::ReadEachTestsFilesBothWays();
