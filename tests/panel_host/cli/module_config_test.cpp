// The configuration as panelhost reads it with the module's own loader: the
// file a parameter text names, the sounds a run's report draws and the files
// a reload watches; and a read leaves the host of a run as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/module_config.h"
#include "gauge_host/panel_host.h"
#include "temp_folder.h"
#include "test_paths.h"

using namespace panelhost;

namespace {

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

std::string CurrentFolder() {
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}

TEST(ModuleConfigTest, AParameterTextNamesTheFileAsTheModuleResolvesIt) {
    const std::string module = "C:\\sim\\gauges\\kx4_sound.gau";
    const std::string host = FolderOf(BinPath("x"));  // the simulator's folder: this program's
    const struct {
        const char* parameters;
        std::string path;
    } cases[] = {
        {"sound.ini", "C:\\sim\\gauges\\sound.ini"},
        {"\\sub\\sound.ini", "C:\\sim\\gauges\\sub\\sound.ini"},
        {"/sub/sound.ini", "C:\\sim\\gauges/sub/sound.ini"},
        {".\\aircraft\\sound.ini", host + "\\aircraft\\sound.ini"},
        {"..\\sound.ini", FolderOf(CurrentFolder()) + "\\sound.ini"},
        {"D:\\kx4\\sound.ini", "D:\\kx4\\sound.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.path, ConfigPathFromParameters(c.parameters, module)) << c.parameters;
    EXPECT_EQ(CurrentFolder() + "\\sound.ini", ConfigPathFromParameters("sound.ini", ""))
        << "without a module, a plain name is from the current folder";
}

class ModuleConfigFileTest : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(ModuleConfigFileTest, TheSoundsAndFilesAreTheModulesOwn) {
    std::string ini = folder.Write("sound.ini",
                                   "[Config]\nMaxSounds=3\nErrorFlag=-7\n[Sounds]\nSound00=engine.wav,-600\n"
                                   "Sound01=\\sub\\gear.wav\nSound02=" + std::string(130, 'x') + ".wav\n"
                                   "[LVars]\nLvar00=engine\n[Pan_Variables]\nLvar01=gear_pan\n");
    ConfigSounds sounds = ReadConfigSounds(ini);
    EXPECT_EQ(-7, sounds.errorFlag);
    ASSERT_EQ(3u, sounds.sounds.size());
    EXPECT_EQ("engine", sounds.sounds[0].control);
    EXPECT_EQ("engine.wav", sounds.sounds[0].file);
    EXPECT_EQ(folder.Path("engine.wav"), sounds.sounds[0].path);
    EXPECT_EQ("kvz_xml_id_01", sounds.sounds[1].control) << "the control the module makes up";
    EXPECT_EQ(folder.Path("sub\\gear.wav"), sounds.sounds[1].path);
    EXPECT_EQ("gear_pan", sounds.sounds[1].variables[1]);
    EXPECT_EQ("", sounds.sounds[2].path) << "a value too long: the module refuses the sound";
    EXPECT_EQ((std::vector<std::string>{ini, folder.Path("engine.wav"), folder.Path("sub\\gear.wav")}), ConfigFiles(ini));
}

// A run's report reads the sounds after the flight: the host's variables and
// records of the run stay as they were.
TEST_F(ModuleConfigFileTest, AReadLeavesTheHostAsItWas) {
    ResetHost();
    SetVar("engine", 3);
    size_t calls = Calls().size();
    std::vector<std::string> names = VarNames();
    std::string ini = folder.Write("sound.ini", "[Config]\nMaxSounds=2\n[LVars]\nLvar00=engine\nLvar01=gear\n");
    ASSERT_EQ(2u, ReadConfigSounds(ini).sounds.size());
    EXPECT_EQ(3, GetVar("engine"));
    EXPECT_EQ(names, VarNames()) << "no variable registered";
    EXPECT_EQ(calls, Calls().size()) << "no host call made";
}

}  // namespace
