// The sound table that a configuration file produces, read from the table
// itself: the file names, volumes and error flag that no variable shows before
// a sound is used. The loader runs from the module's own sources, on real INI
// files through the real profile API.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gauge_host/panel_host.h"
#include "read_ways.h"
#include "scratch_files.h"
#include "sound_module/config/config_loader.h"
#include "sound_module/state/sound_table.h"
#include "sound_module/config/host_info.h"
#include "sound_module/gauge/lifecycle.h"
#include "sound_module/state/module_globals.h"
#include "test_paths.h"

using namespace panelhost;

namespace {

// The scratch folder lies beside the test program; the "x" only gives ParentFolder a last part to
// take off. The tests build their INI paths on it, and it is removed before each test and after
// the suite.
std::string Root() { return ParentFolder(BinPath("x")) + "\\sound_table_test.d"; }

// The list is reached through a function because RecordBox, a plain callback, has no fixture
// object to store its texts in.
std::vector<std::string>& Boxes() {
    static std::vector<std::string> boxes;
    return boxes;
}

// Stands in for MessageBoxA, so its signature and calling convention must match. It returns IDOK
// at once, so no dialog halts the run, and it stores a null text as "" because a std::string must
// not be built from null.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
    Boxes().push_back(text ? text : "");
    return IDOK;
}

// One Sounds value and what the table must hold for it. A null value leaves out the key, while ""
// writes the key with nothing after the equals sign.
struct SoundCase {
    const char* value;  // null: no Sound00 key
    std::string fileName;
    int volume;
};

class SoundTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The loader is compiled into this program, so the import to redirect is that of the
        // executable itself, which GetModuleHandleA(nullptr) returns.
        PatchImport(GetModuleHandleA(nullptr), "user32.dll", "MessageBoxA", reinterpret_cast<void*>(RecordBox));
    }
    static void TearDownTestSuite() { RemoveTree(Root()); }
    // No host loads a gauge here, so the fixture itself fills in the function table and the module
    // handle. Both are set before ReadHostInfo runs, and the box list is emptied so that a test
    // sees only its own messages.
    void SetUp() override {
        ResetHost();
        ImportTable.panelsEntry.fnPtr = FunctionTable();
        Boxes().clear();
        RemoveTree(Root());
        ASSERT_TRUE(MakeFolders(Root()));
        ModuleInstance = GetModuleHandleA(nullptr);
        ReadHostInfo();
    }
    void TearDown() override { ResetModule(); }

    // Takes the gauge's own route: the path arrives as the gauge parameter string, is resolved
    // first, and only then is the configuration read. No file has to exist, which the missing-file
    // test uses.
    void Load(const std::string& iniPath) {
        parameters_ = iniPath;
        gauge_ = GAUGEHDR{};
        gauge_.parameters = &parameters_[0];
        ResolveConfigPath(&gauge_);
        LoadSoundConfig();
        ASSERT_NE(nullptr, SoundTable);
    }
    // For files that must load without a message, so a single recorded box fails the test. A fatal
    // assertion here only leaves this function; a caller that goes on to read the table in a loop
    // has to check for it.
    void LoadFile(const std::string& iniPath, const std::string& text) {
        ASSERT_TRUE(WriteTextFile(iniPath, text));
        Load(iniPath);
        ASSERT_TRUE(Boxes().empty()) << Boxes()[0];
    }
    // Drops the previous table and path so that one test can load several files in turn. The box
    // list is kept, since LoadFile has already required it to be empty.
    void Reload() {
        ResetModule();
        ReadHostInfo();
    }
    // Sound 0 of a one-sound file, for each Sounds value.
    void ExpectSounds(const std::string& iniPath, const std::vector<SoundCase>& cases) {
        for (const SoundCase& c : cases) {
            SCOPED_TRACE(c.value ? c.value : "(no key)");
            Reload();
            std::string text = "[Config]\nMaxSounds=1\n";
            if (c.value) text += std::string("[Sounds]\nSound00=") + c.value + "\n";
            LoadFile(iniPath, text);
            // Without this return, a load that failed would let the next lines read through a null
            // SoundTable.
            if (HasFatalFailure()) return;
            EXPECT_EQ(c.fileName, std::string(SoundDetails[0].fileName));
            EXPECT_EQ(c.volume, SoundTable[0].volume);
        }
    }

    // Kept as a member because gauge_.parameters points into its buffer; a string local to Load
    // would leave that pointer dangling once Load returned.
    std::string parameters_;
    GAUGEHDR gauge_ = {};
};

TEST_F(SoundTableTest, ErrorFlagNeverLiesFromOneToNinetyNine) {
    struct Case {
        const char* line;
        int value;
    };
    // The borders 0 and 100 are kept while 1, 50 and 99 become -1, the same value as with no
    // ErrorFlag line. Since -7 and 250 pass unchanged, only the range between is replaced.
    const Case cases[] = {{"ErrorFlag=50\n", -1}, {"ErrorFlag=100\n", 100}, {"ErrorFlag=0\n", 0},
                          {"ErrorFlag=1\n", -1},  {"ErrorFlag=99\n", -1},   {"ErrorFlag=-7\n", -7},
                          {"ErrorFlag=250\n", 250}, {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Reload();
        LoadFile(Root() + "\\flag.ini", std::string("[Config]\nMaxSounds=1\n") + c.line);
        EXPECT_EQ(c.value, errorFlagValue);
    }
}

TEST_F(SoundTableTest, SoundValueGivesPathAndVolume) {
    std::string ini = Root() + "\\plane\\sound.ini";
    std::string folder = Root() + "\\plane";
    // A positive number is a percentage: 80 gives (80 - 100) * 100 = -2000, and anything above 100
    // gives 0. A negative number is taken as the volume itself, and text such as abc gives 0, not
    // the -10000 of zero percent. A name starting with a slash is joined to the INI folder as it
    // is, other plain names get a backslash between, and names starting with a dot or a drive stay
    // unchanged. An empty value gets the default name, but ",80" still counts as a value with an
    // empty name.
    const std::vector<SoundCase> cases = {
        {"engine.wav", folder + "\\engine.wav", 0},
        {"engine.wav,80", folder + "\\engine.wav", -2000},
        {"engine.wav,150", folder + "\\engine.wav", 0},
        {"engine.wav,0.5", folder + "\\engine.wav", -10000},
        {"engine.wav,99.9", folder + "\\engine.wav", -100},
        {"engine.wav,-1500", folder + "\\engine.wav", -1500},
        {"engine.wav,abc", folder + "\\engine.wav", 0},
        {"\\sub\\engine.wav", folder + "\\sub\\engine.wav", 0},
        {"/sub/engine.wav", folder + "/sub/engine.wav", 0},
        {".\\Sound\\x.wav", ".\\Sound\\x.wav", 0},
        {"..\\x.wav,50", "..\\x.wav", -5000},
        {"D:\\x.wav", "D:\\x.wav", 0},
        {"D:\\x.wav,-100", "D:\\x.wav", -100},
        {"sub\\a,b.wav,80", folder + "\\sub\\a", 0},  // the value's first comma splits it
        {",80", folder + "\\", -2000},
        {"", "./Sound/kvz/kvz_xml_00.wav", 0},
        {nullptr, "./Sound/kvz/kvz_xml_00.wav", 0},
    };
    ExpectSounds(ini, cases);
}

// The Sounds value is split at its own comma, so a comma in the INI file's
// folder stays in the path.
TEST_F(SoundTableTest, CommaInTheIniFolderStaysInThePath) {
    // Splitting the joined path instead of the value would end the file name at "Smith" and lose
    // the volume behind it.
    std::string folder = Root() + "\\Users\\Smith, J\\plane";
    const std::vector<SoundCase> cases = {
        {"engine.wav,80", folder + "\\engine.wav", -2000},
        {"engine.wav", folder + "\\engine.wav", 0},
        {"\\sub\\gear.wav,-300", folder + "\\sub\\gear.wav", -300},
        {".\\x.wav,50", ".\\x.wav", -5000},
    };
    ExpectSounds(folder + "\\sound.ini", cases);
}


// A path that does not fit fileName is not cut (the cut path may name another
// file, as here): the sound gets a name that opens nothing.
TEST_F(SoundTableTest, PathThatDoesNotFitIsRefused) {
    std::string folder = Root() + "\\";
    // The filler brings the folder to exactly 252 characters. The INI path then has 258 and still
    // fits, while adding "\engine.wav" makes 263, over the limit of 259.
    folder += std::string(252 - folder.size(), 'd');
    ASSERT_EQ(252u, folder.size());
    std::string ini = folder + "\\s.ini";
    // Cutting at 259 characters leaves the folder plus "\engine". A file of that name is really
    // created, so a loader that cut the path would find something to open.
    std::string cut = (folder + "\\engine.wav").substr(0, 259);
    ASSERT_TRUE(WriteTextFile(cut, "RIFF"));
    // This value has 3 + 200 + 4 = 207 characters, so only its first 127 are read. It is refused
    // even though it names a drive and is not joined to the folder.
    std::string longValue = "D:\\" + std::string(200, 'v') + ".wav";
    std::string fits = "D:\\" + std::string(123, 'f');  // 126 characters: fits the key and the field
    LoadFile(ini,
             "[Config]\nMaxSounds=5\n[Sounds]\nSound00=engine.wav\nSound01=\\sub\\x.wav,80\nSound02=" + longValue +
                 "\nSound03=" + fits + "\nSound04=.\\" + std::string(120, 'r') + "\n");
    // The refused name is the marker followed by the value as written, volume part included,
    // without the folder. Windows allows no angle brackets in file names, so it cannot match a
    // real file.
    EXPECT_STREQ("<path too long>engine.wav", SoundDetails[0].fileName);
    EXPECT_STREQ("<path too long>\\sub\\x.wav,80", SoundDetails[1].fileName);
    EXPECT_EQ(-2000, SoundTable[1].volume) << "the value's own volume still counts";
    EXPECT_EQ("<path too long>" + longValue.substr(0, 127), std::string(SoundDetails[2].fileName))
        << "a value longer than its key holds";
    EXPECT_EQ(0, SoundTable[2].volume);
    EXPECT_EQ(fits, std::string(SoundDetails[3].fileName));
    EXPECT_EQ(".\\" + std::string(120, 'r'), std::string(SoundDetails[4].fileName));

    // Only the first three sounds were refused; the last two have names that fit.
    for (int i = 0; i < 3; ++i) {
        HANDLE file = CreateFileA(SoundDetails[i].fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(INVALID_HANDLE_VALUE, file) << SoundDetails[i].fileName;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    // Shows that the opens above failed because of the names and not because the decoy file was
    // gone.
    EXPECT_TRUE(IsFile(cut));
}

TEST_F(SoundTableTest, MissingFileGivesTenDefaultSounds) {
    // Calls Load directly, because LoadFile would write the file and would not accept the message
    // box expected here.
    Load(Root() + "\\nowhere.ini");
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(0u, Boxes()[0].find("Config File Not Found:\n"));
    ASSERT_EQ(10, SoundCount);
    for (int i = 0; i < 10; ++i) {
        char expected[64];
        snprintf(expected, sizeof(expected), "./Sound/kvz/kvz_xml_0%d.wav", i);
        EXPECT_STREQ(expected, SoundDetails[i].fileName);
        EXPECT_EQ(0, SoundTable[i].volume);
        EXPECT_EQ(0, SoundTable[i].loaded);
        EXPECT_EQ(0, SoundTable[i].failed);
        EXPECT_EQ(nullptr, SoundDetails[i].volumeVar);
    }
    EXPECT_EQ(-1, errorFlagValue);
    // Index 10 is one past the last sound: the table holds SoundCount + 1 entries, and the extra
    // one is the global control.
    EXPECT_STREQ("KVZGlobals", SoundDetails[10].control.name);
}

TEST_F(SoundTableTest, IndexTextsPickTheKeys) {
    // Indexes are padded to two digits, so sound 9 is read from Sound09 and the Sound9 line is
    // ignored, while sound 100 simply has three digits. A sound without a key keeps its numbered
    // default name.
    LoadFile(Root() + "\\index.ini",
             "[Config]\nMaxSounds=101\n[Sounds]\nSound00=zero.wav\nSound9=wrong.wav\nSound09=nine.wav\n"
             "Sound10=ten.wav\nSound100=hundred.wav\n");
    ASSERT_EQ(101, SoundCount);
    std::string folder = Root();
    EXPECT_EQ(folder + "\\zero.wav", std::string(SoundDetails[0].fileName));
    EXPECT_EQ(folder + "\\nine.wav", std::string(SoundDetails[9].fileName));
    EXPECT_EQ(folder + "\\ten.wav", std::string(SoundDetails[10].fileName));
    EXPECT_EQ(folder + "\\hundred.wav", std::string(SoundDetails[100].fileName));
    EXPECT_STREQ("./Sound/kvz/kvz_xml_05.wav", SoundDetails[5].fileName);
    EXPECT_STREQ("./Sound/kvz/kvz_xml_99.wav", SoundDetails[99].fileName);
    EXPECT_STREQ("kvz_xml_id_100", SoundDetails[100].control.name);
    EXPECT_STREQ("KVZGlobals", SoundDetails[101].control.name) << "the global entry is last";
}

// Each variable belongs to the sound whose index its key carries, and a sound without a key has a
// null pointer there. After the reset the path and the located flag are cleared too, the state in
// which Reload starts its next load. TearDown then resets once more, so a reset must also work on
// an already empty module.
TEST_F(SoundTableTest, ResetReleasesTheTableAndItsSlots) {
    LoadFile(Root() + "\\slots.ini",
             "[Config]\nMaxSounds=2\n[Volume_Variables]\nLvar00=v0\n[Pan_Variables]\nLvar01=p1\n"
             "[Frequency_Variables]\nLvar00=f0\n");
    ASSERT_NE(nullptr, SoundDetails[0].volumeVar);
    EXPECT_STREQ("v0", SoundDetails[0].volumeVar->name);
    EXPECT_EQ(nullptr, SoundDetails[0].panVar);
    ASSERT_NE(nullptr, SoundDetails[1].panVar);
    ASSERT_NE(nullptr, SoundDetails[0].frequencyVar);
    EXPECT_EQ(nullptr, SoundDetails[1].frequencyVar);
    ResetModule();
    EXPECT_EQ(nullptr, SoundTable);
    EXPECT_STREQ("", ConfigPath);
    EXPECT_EQ(0, ConfigLocated);
}

TEST_F(SoundTableTest, NewTableIsZeroWithOneGlobalEntryForNoSounds) {
    SoundCount = 0;
    // Even for no sounds there is one entry to read, the global one. Every byte is compared, so
    // padding and fields added later are covered as well.
    ASSERT_TRUE(AllocateSoundTable(0));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(SoundTable);
    for (size_t i = 0; i < sizeof(cSoundEntry); ++i) ASSERT_EQ(0, bytes[i]);
    bytes = reinterpret_cast<const unsigned char*>(SoundDetails);
    for (size_t i = 0; i < sizeof(cSoundDetails); ++i) ASSERT_EQ(0, bytes[i]);
    ReleaseSoundTable();
}

// What a tick reads of the sounds is one run of cache lines, a line each.
TEST_F(SoundTableTest, EntriesStartOnCacheLines) {
    for (int count : {0, 1, 7, 1000}) {
        SoundCount = count;
        ASSERT_TRUE(AllocateSoundTable(count));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(SoundTable) % 64) << count;
        EXPECT_EQ(64u, sizeof(cSoundEntry));
        // The entries and their details share one block: count + 1 entries come first, and the
        // details must not begin before they end. For 7 sounds that is 8 entries of 64 bytes, so
        // the details start at least 512 bytes in.
        EXPECT_LE(reinterpret_cast<const char*>(SoundTable + count + 1), reinterpret_cast<const char*>(SoundDetails));
        SoundDetails[count].fileName[TEXT_SIZE - 1] = 'x';  // the last entry's details are inside the block
        ReleaseSoundTable();
    }
}

TEST_F(SoundTableTest, VolumeConversions) {
    const struct {
        // The fraction is dropped before converting: 99.9 counts as 99 and gives -100, and 0.5
        // counts as 0 and gives -10000. The result is capped at 0 above but has no lower limit, so
        // -20 gives -12000.
        double percent;
        int volume;
    } toVolume[] = {{100, 0}, {150, 0}, {80, -2000}, {99.9, -100}, {50, -5000}, {0.5, -10000}, {0, -10000}, {-20, -12000}};
    for (const auto& c : toVolume) EXPECT_EQ(c.volume, PercentToVolume(c.percent)) << c.percent;
    // The way back keeps the fraction, 100 - 2050 / 100 = 79.5, so the two functions are not exact
    // inverses: 79.5 converted again counts as 79 and gives -2100.
    const struct {
        int volume;
        double percent;
    } toPercent[] = {{-2000, 80}, {-2050, 79.5}, {-10000, 0}, {0, 100}};
    for (const auto& c : toPercent) EXPECT_EQ(c.percent, VolumeToPercent(c.volume)) << c.volume;
}

// Every configuration file a test here writes reads the same by the module's
// sections as key by key: checked as each test ends (read_ways.h).
[[maybe_unused]] const bool kReadBothWays = read_ways::ReadEachTestsFilesBothWays();

}  // namespace
