// The sound configuration file as the real module finds and reads it: the
// module is a copy in a folder of its own (so that "beside the module" and
// "under the host program" differ), the INI files are real files on disk and
// the profile API is Wine's. What the file builds is seen in the variables the
// module creates and writes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "directsound/fake_dsound.h"
#include "gauge_host/panel_host.h"
#include "read_ways.h"
#include "scratch_files.h"
#include "sound_module_fixture.h"
#include "test_paths.h"

using namespace panelhost;

namespace {

// [SECTION] Fixture ---------------------------------------------------------------

std::string HostDir() { return ParentFolder(BinPath("x")); }
// The scratch tree hangs under the host program's folder, so a parameter that starts with
// .\config_loader_test.d can reach it when the dot is read as the host's folder.
std::string Root() { return HostDir() + "\\config_loader_test.d"; }
std::string ModDir() { return Root() + "\\mod"; }
std::string ModPath() { return ModDir() + "\\kx4_sound.gau"; }
std::string CwdDir() { return Root() + "\\cwd\\sub"; }
// The default has the module's own path with the extension changed to .ini. The module must find
// it without being told, so this name has to match ModPath().
std::string DefaultIni() { return ModDir() + "\\kx4_sound.ini"; }

// Files this program leaves beside the host program itself.
const char* const HostSideFiles[] = {"config_loader_test.plain.ini"};

// Compared for equality with a box's flags, so a box with another icon or other buttons is not
// counted as a warning.
const UINT WARNING = MB_ICONWARNING | MB_OK;

// Picks the configuration warnings out of everything the host recorded and returns copies, which
// stay valid when later boxes are added or cleared.
std::vector<MessageBoxRecord> Warnings() {
    std::vector<MessageBoxRecord> warnings;
    for (const MessageBoxRecord& box : MessageBoxes()) {
        if (box.flags == WARNING) warnings.push_back(box);
    }
    return warnings;
}

// Keeps the order of VarNames(), which tests compare with a full expected list. A name shorter
// than the prefix compares unequal and is left out.
std::vector<std::string> NamesWithPrefix(const std::string& prefix) {
    std::vector<std::string> names;
    for (const std::string& name : VarNames()) {
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    return names;
}

// Counts the recorded calls, not the variables: a name registered twice gives 2 here although it
// is one variable. Tests call ClearCalls() first to limit the count to the ticks that follow.
size_t Registrations(const std::string& name) {
    size_t count = 0;
    for (const CallRecord& c : Calls()) count += c.entry == PANELS_REGISTER_NAMED_VARIABLE && c.text == name ? 1 : 0;
    return count;
}

// Tests with a table of cases call TearDown() and SetUp() themselves before each case, so both
// must work repeatedly within one test and leave nothing of the previous case behind.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHost();
        // Removes what the previous test or an aborted run left, since TearDown() keeps the tree.
        // A stale INI file could otherwise be found in place of the one under test.
        RemoveTree(Root());
        ASSERT_TRUE(MakeFolders(ModDir()));
        ASSERT_TRUE(MakeFolders(CwdDir()));
        ASSERT_TRUE(CopyFileA(BinPath("kx4_sound.gau").c_str(), ModPath().c_str(), FALSE));
        // Must come before the change of folder below, as TearDown() restores from this buffer.
        GetCurrentDirectoryA(MAX_PATH, savedCwd_);
        ASSERT_TRUE(SetCurrentDirectoryA(CwdDir().c_str()));
        // Loaded last, from the copy: the module then sees its own folder, the current folder and
        // the host's folder as three different places.
        ASSERT_TRUE(module.Load(ModPath(), TimerMode::HostClock)) << module.LoadError();
    }
    void TearDown() override {
        // Unloading comes first because a loaded module's file cannot be deleted, and leaving the
        // current folder comes next because a folder in use as such cannot be removed either. The
        // RemoveTree() that follows in SetUp() or at the end of the suite relies on both.
        module.Unload();
        SetCurrentDirectoryA(savedCwd_);
        // The plain-name decoy lies beside the host program, outside the scratch tree, so
        // RemoveTree() does not reach it.
        for (const char* file : HostSideFiles) DeleteFileA((HostDir() + "\\" + file).c_str());
    }
    static void TearDownTestSuite() { RemoveTree(Root()); }

    // The parameter string is set before the start, so the first tick already has it. Nothing is
    // loaded here yet: tests fire the tick themselves and can set up variables, failures or
    // counters in between.
    void StartGauge(const char* parameters) {
        module.SetParameters(parameters);
        module.Start();
        module.Install();
    }
    void Tick() { ASSERT_TRUE(FireTimer()); }
    // The variables that one tick creates, in order of creation.
    std::vector<std::string> NamesCreatedByTick() {
        // Takes the names before the tick and lists those that are new after it. A variable that
        // existed already is missing from the result even if the tick registers it again.
        std::vector<std::string> names = VarNames();
        std::set<std::string> before(names.begin(), names.end());
        Tick();
        std::vector<std::string> created;
        for (const std::string& name : VarNames()) {
            if (before.count(name) == 0) created.push_back(name);
        }
        return created;
    }
    // Starts the gauge on a file written beside the module and runs the tick
    // that loads it.
    void LoadIni(const std::string& text) {
        ASSERT_TRUE(WriteTextFile(ModDir() + "\\sound.ini", text));
        StartGauge("sound.ini");
        Tick();
        // The message is evaluated only when the assertion fails, that is when there is at least
        // one warning, so index 0 exists.
        ASSERT_TRUE(Warnings().empty()) << Warnings()[0].text;
    }

    GaugeModule module;
    char savedCwd_[MAX_PATH] = {};
};

// A minimal file that identifies itself: the module creates a variable with the GlobalCommands
// name, so HasVar() on that name tells which of several files was read.
std::string Marker(const std::string& name) { return "[Config]\nGlobalCommands=" + name + "\n"; }

// [SECTION] Where the file is found -----------------------------------------------------

struct LocationCase {
    const char* parameters;  // "%R" stands for the scratch root
    std::string file;        // where the file is that must be found
    std::vector<std::string> decoys;  // where the other readings of the string would look
};

// Replaces the first %R only. Text without it comes back unchanged, so each case can pass through
// here.
std::string Expand(const std::string& text) {
    std::string out = text;
    size_t at = out.find("%R");
    if (at != std::string::npos) out.replace(at, 2, Root());
    return out;
}

TEST_F(ConfigFileTest, FoundForEachFormOfTheParameter) {
    const LocationCase cases[] = {
        {".\\config_loader_test.d\\dot\\sound.ini", Root() + "\\dot\\sound.ini",
         {ModDir() + "\\config_loader_test.d\\dot\\sound.ini", CwdDir() + "\\config_loader_test.d\\dot\\sound.ini"}},
        {"..\\up.ini", Root() + "\\cwd\\up.ini", {Root() + "\\up.ini"}},
        {"\\beside\\sound.ini", ModDir() + "\\beside\\sound.ini", {Root() + "\\cwd\\sub\\beside\\sound.ini"}},
        {"/beside/slash.ini", ModDir() + "\\beside\\slash.ini", {}},
        {"config_loader_test.plain.ini", ModDir() + "\\config_loader_test.plain.ini",
         {CwdDir() + "\\config_loader_test.plain.ini", HostDir() + "\\config_loader_test.plain.ini"}},
        {"%R\\absolute\\sound.ini", Root() + "\\absolute\\sound.ini", {}},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.parameters);
        // Ends the set-up the framework made, or the previous case, and builds a new one. The
        // framework's own TearDown() then closes the last case.
        TearDown();
        SetUp();
        ASSERT_TRUE(WriteTextFile(c.file, Marker("right_file")));
        for (const std::string& decoy : c.decoys) ASSERT_TRUE(WriteTextFile(decoy, Marker("wrong_file")));
        // A named string, so the pointer handed to the gauge stays valid through the tick that
        // loads the file.
        std::string parameters = Expand(c.parameters);
        StartGauge(parameters.c_str());
        Tick();
        EXPECT_TRUE(Warnings().empty());
        EXPECT_TRUE(HasVar("right_file"));
        EXPECT_FALSE(HasVar("wrong_file"));
        // KVZGlobals is the name used when no GlobalCommands key is read, so its absence shows
        // that a file was really loaded.
        EXPECT_FALSE(HasVar("KVZGlobals"));
    }
}

struct NotFoundCase {
    std::string parameters;
    std::string candidate;  // as the box shows it
};

TEST_F(ConfigFileTest, NotFoundShowsTheBoxAndUsesTheDefault) {
    // A candidate longer than a path may be: its first 259 characters name a
    // file that exists, which a cut would find.
    std::string longName = "long\\" + std::string(100, 'd') + "\\" + std::string(120, 'x') + ".ini";
    // The relative part alone has 5 + 100 + 1 + 120 + 4 = 230 characters; the module's folder in
    // front takes the whole beyond the 259 that MAX_PATH leaves beside the terminator.
    std::string longCandidate = ModDir() + "\\" + longName;
    std::string cutCandidate = longCandidate.substr(0, 259);
    // Longer than the parameter the module keeps: the box is expected to show the first 259 of
    // these 300 characters behind the module's folder.
    std::string longParameters(300, 'p');
    const NotFoundCase cases[] = {
        {"missing.ini", ModDir() + "\\missing.ini"},
        {".\\nowhere\\sound.ini", HostDir() + "\\nowhere\\sound.ini"},
        {"..\\missing.ini", "..\\missing.ini"},
        {"config?.ini", ModDir() + "\\config?.ini"},
        {"config<.ini", ModDir() + "\\config<.ini"},
        {longName, longCandidate},
        {longParameters, ModDir() + "\\" + longParameters.substr(0, 259)},
    };
    for (const NotFoundCase& c : cases) {
        SCOPED_TRACE(c.candidate.substr(0, 80));
        TearDown();
        SetUp();
        // Each possible outcome has a file with its own marker: the default that must be used, and
        // two that a wrong lookup would pick up instead.
        ASSERT_TRUE(WriteTextFile(DefaultIni(), Marker("default_file")));
        // Matches config?.ini if the question mark is taken as a wildcard. The parameter has to be
        // treated as a literal name, so this file must stay unread.
        ASSERT_TRUE(WriteTextFile(ModDir() + "\\config1.ini", Marker("wildcard_match")));
        ASSERT_TRUE(WriteTextFile(cutCandidate, Marker("cut_path")));
        StartGauge(c.parameters.c_str());
        Tick();
        std::vector<MessageBoxRecord> warnings = Warnings();
        ASSERT_EQ(1u, warnings.size());
        // Refers into the local copy made above; a reference into a fresh Warnings() result would
        // have to be taken with more care.
        const MessageBoxRecord& box = warnings[0];
        EXPECT_EQ(ModPath(), box.caption);
        EXPECT_EQ("Config File Not Found:\n" + c.candidate + "\n\nUsing Default:\n" + DefaultIni(), box.text);
        EXPECT_TRUE(HasVar("default_file"));
        EXPECT_FALSE(HasVar("wildcard_match"));
        EXPECT_FALSE(HasVar("cut_path"));
    }
}

TEST_F(ConfigFileTest, EmptyParameterTakesTheDefaultWithoutABox) {
    ASSERT_TRUE(WriteTextFile(DefaultIni(), Marker("default_file")));
    StartGauge("");
    Tick();
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(HasVar("default_file"));
}

// A null parameter differs from an empty one: empty selects the default file at once, null
// postpones the load. Ticks are still counted, but there is no box and no registration until a
// string arrives.
TEST_F(ConfigFileTest, NullParameterLoadsNothingUntilTheHostFillsIt) {
    ASSERT_TRUE(WriteTextFile(ModDir() + "\\late.ini", Marker("late_file")));
    StartGauge(nullptr);
    // Taken after the start, so variables that the start itself creates do not count against the
    // three idle ticks.
    size_t namesBefore = VarNames().size();
    ClearCalls();
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_EQ(namesBefore, VarNames().size());
    EXPECT_EQ(0u, CountCalls(PANELS_REGISTER_NAMED_VARIABLE));
    EXPECT_EQ(3u, TickCount());

    module.SetParameters("late.ini");
    Tick();
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(HasVar("late_file"));
}

// The not-found box runs a modal loop in which the module's timer fires; the
// tick that opened it is still running, so those ticks do nothing.
TEST_F(ConfigFileTest, TimerInsideTheNotFoundBoxRunsNoNestedTick) {
    StartGauge("missing.ini");
    Tick();  // the parameter notice and a first load
    // The restart makes the next tick load again, this time with the notice of the first load
    // already out of the way. The box and call records are cleared for the same reason.
    module.Stop();
    module.Start();
    ClearMessageBoxes();
    ClearCalls();
    SetTimerFiresInBox(3);
    Tick();
    ASSERT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ(WARNING, MessageBoxes()[0].flags);
    EXPECT_EQ(1u, TickCount()) << "only the tick that opened the box";
    // A nested load would register the first control a second time.
    EXPECT_EQ(1u, Registrations("kvz_xml_id_00"));
    EXPECT_EQ(0u, Registrations("FSSimIsPaused")) << "no start-up attempt inside the box";

    SetTimerFiresInBox(0);
    // With the box gone, the next tick goes on to the start-up attempt, seen by FSSimIsPaused, and
    // does not repeat the load, so the number of boxes stays at one.
    Tick();
    EXPECT_EQ(2u, TickCount());
    EXPECT_EQ(1u, Registrations("FSSimIsPaused"));
    EXPECT_EQ(1u, MessageBoxes().size());
}

// [SECTION] What the file builds ---------------------------------------------------------

std::vector<std::string> ExpectedControls(int count) {
    std::vector<std::string> names;
    char name[32];
    // Counts down because the module creates its sounds from the highest index to 0. A count of 2
    // gives kvz_xml_id_01, then kvz_xml_id_00; a count of 0 gives an empty list.
    for (int i = count - 1; i >= 0; --i) {
        // Pads to two digits only: 9 becomes 09, 10 stays 10 and 100 takes three digits.
        snprintf(name, sizeof(name), i < 10 ? "kvz_xml_id_0%d" : "kvz_xml_id_%d", i);
        names.push_back(name);
    }
    return names;
}

TEST_F(ConfigFileTest, MaxSoundsGivesTheNumberOfSounds) {
    struct Case {
        const char* line;
        int sounds;
    };
    // Large values are held to 1000 and a negative one becomes 1, while 0 stays 0. Text is read up
    // to its first non-digit, so 12abc is 12 and x is 0. An empty value also gives 0, but a
    // missing key gives the default of 10.
    const Case cases[] = {
        {"MaxSounds=0\n", 0},  {"MaxSounds=5000\n", 1000}, {"MaxSounds=10000\n", 1000}, {"MaxSounds=-3\n", 1},
        {"MaxSounds=12abc\n", 12}, {"MaxSounds=\n", 0},   {"MaxSounds=x\n", 0},        {"", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TearDown();
        SetUp();
        LoadIni(std::string("[Config]\n") + c.line);
        EXPECT_EQ(ExpectedControls(c.sounds), NamesWithPrefix("kvz_xml_id_"));
        EXPECT_TRUE(HasVar("KVZGlobals")) << "the global entry exists for every count";
    }
}

// The Sounds value's volume, seen where it is written first: the sound's
// volume variable, in the unit the mode gives at that moment.
TEST_F(ConfigFileTest, SoundVolumeInitialisesTheVolumeVariable) {
    struct Case {
        const char* value;
        double written;
        double mode;  // "Old Volume Control" after the load
    };
    // A value above zero is a percentage and switches the mode to 1; zero, negative values and
    // text without a number are hundredths of a decibel. The two units are tied by volume =
    // (percent - 100) * 100, so 80 gives -2000. 150 is held to 100, and 0.5 loses its fraction and
    // becomes 0 percent.
    const Case cases[] = {
        {"engine.wav,150", 100, 1},     // 100 %: volume 0
        {"engine.wav,80", 80, 1},       // volume -2000
        {"engine.wav,0.5", 0, 1},       // volume -10000
        {"engine.wav,-1500", -1500, 0},  // hundredths of a decibel
        {"engine.wav,0", 0, 0},
        {"engine.wav,abc", 0, 0},
        {"engine.wav", 0, 0},
        {"engine.wav,-2.5e2", -2, 0},   // not a percentage: its leading integer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TearDown();
        SetUp();
        LoadIni(std::string("[Config]\nMaxSounds=1\n[Sounds]\nSound00=") + c.value +
                "\n[Volume_Variables]\nLvar00=engine_volume\n");
        // Compares the whole list of writes, so a second write, even of the same value, fails the
        // test.
        EXPECT_EQ(std::vector<double>{c.written}, VarWrites("engine_volume"));
        EXPECT_EQ(c.mode, GetVar("Old Volume Control"));
    }
}

TEST_F(ConfigFileTest, HigherSoundsLoadFirstSoAPercentageCarriesDownward) {
    const std::string variables = "[Volume_Variables]\nLvar00=volume0\nLvar01=volume1\n";
    // Sound 1 is loaded first and its 80 switches to percentages. Sound 0 then has its -1500
    // written in that unit: 100 - 1500 / 100 = 85.
    LoadIni("[Config]\nMaxSounds=2\n[Sounds]\nSound00=a.wav,-1500\nSound01=b.wav,80\n" + variables);
    EXPECT_EQ(std::vector<double>{80}, VarWrites("volume1"));
    EXPECT_EQ(std::vector<double>{85}, VarWrites("volume0")) << "-1500 as a percentage";

    TearDown();
    SetUp();
    LoadIni("[Config]\nMaxSounds=2\n[Sounds]\nSound00=a.wav,80\nSound01=b.wav,-1500\n" + variables);
    EXPECT_EQ(std::vector<double>{-1500}, VarWrites("volume1")) << "written before sound 0 switched the mode";
    EXPECT_EQ(std::vector<double>{80}, VarWrites("volume0"));
    EXPECT_EQ(1.0, GetVar("Old Volume Control"));

    TearDown();
    SetUp();
    // Here the mode is on before any sound is loaded. Sound 1 has no Sounds value, so its volume
    // is 0, which is 100 percent.
    LoadIni("[Config]\nMaxSounds=2\nOldVolumeControl=1\n[Sounds]\nSound00=a.wav,-1500\n" + variables);
    EXPECT_EQ(std::vector<double>{100}, VarWrites("volume1")) << "the key's mode, no Sounds value";
    EXPECT_EQ(std::vector<double>{85}, VarWrites("volume0"));
}

// An index is written with at least two digits and no more zeros than that, so Lvar9 and Lvar099
// are keys nobody asks for. 101 sounds are the fewest that reach a three-digit index.
TEST_F(ConfigFileTest, IndexTextsNameTheKeys) {
    LoadIni(
        "[Config]\nMaxSounds=101\n"
        "[LVars]\nLvar00=zero\nLvar9=not_read\nLvar09=nine\nLvar10=ten\nLvar100=hundred\nLvar099=not_read_either\n");
    for (const char* name : {"zero", "nine", "ten", "hundred", "kvz_xml_id_01", "kvz_xml_id_08", "kvz_xml_id_11",
                             "kvz_xml_id_99"}) {
        EXPECT_TRUE(HasVar(name)) << name;
    }
    // Sounds 0, 9, 10 and 100 have configured names, which replace the default ones. 101 is one
    // past the last index.
    for (const char* name : {"not_read", "not_read_either", "kvz_xml_id_00", "kvz_xml_id_09", "kvz_xml_id_10",
                             "kvz_xml_id_100", "kvz_xml_id_101"}) {
        EXPECT_FALSE(HasVar(name)) << name;
    }
}

TEST_F(ConfigFileTest, EveryConfiguredVariableIsCreated) {
    ASSERT_TRUE(WriteTextFile(ModDir() + "\\sound.ini",
        "[Config]\nMaxSounds=2\nVolumeVarIn=vin\nPanVarIn=pin\nVolumeVarOut=vout\nPanVarOut=pout\n"
        "VolumePlayed=vplayed\nPanPlayed=pplayed\nLoopPlayed=lplayed\nLoopOut=lout\nGlobalCommands=globals\n"
        "[Sounds]\nSound00=a.wav,-300\nSound01=b.wav\n"
        "[LVars]\nLvar00=engine\nLvar01=gear\n"
        "[Volume_Variables]\nLvar00=engine_volume\n"
        "[Pan_Variables]\nLvar00=engine_pan\nLvar01=gear_pan\n"
        "[Frequency_Variables]\nLvar01=gear_rate\n"));
    StartGauge("sound.ini");
    // Set before the tick, so the module finds this variable in place. It must then keep its value
    // and is missing from the list of created names below.
    SetVar("engine_pan", 1234);  // a variable the panel has already
    // The order is part of the check: two simulator variables, the eight engine-wide names, sound
    // 1 with its control, pan and rate, sound 0 with its control and volume, and the global entry
    // last. Optional variables without a key are not created.
    EXPECT_EQ((std::vector<std::string>{"SimConnected", "ViewSystemStatus", "vin", "pin", "vout", "pout", "vplayed",
                                        "pplayed", "lplayed", "lout", "gear", "gear_pan", "gear_rate", "engine",
                                        "engine_volume", "globals"}),
              NamesCreatedByTick());
    EXPECT_TRUE(Warnings().empty());
    // A sound's control starts at 0, and a volume variable starts at the volume of its Sounds
    // value.
    EXPECT_EQ(std::vector<double>{0}, VarWrites("engine"));
    EXPECT_EQ(std::vector<double>{0}, VarWrites("gear"));
    EXPECT_EQ(std::vector<double>{-300}, VarWrites("engine_volume"));
    EXPECT_TRUE(VarWrites("engine_pan").empty());
    EXPECT_EQ(1234.0, GetVar("engine_pan"));
    EXPECT_TRUE(VarWrites("gear_rate").empty());
    EXPECT_TRUE(VarWrites("globals").empty());
    EXPECT_TRUE(NamesWithPrefix("kvz").empty()) << "no default names beside the configured ones";
}

// Neither a parameter nor a default file exists here, so each name comes from the module's
// built-in defaults. Volume, pan and frequency variables have no default and do not appear.
TEST_F(ConfigFileTest, MissingFileGivesTenDefaultSounds) {
    StartGauge("");
    std::vector<std::string> created = NamesCreatedByTick();
    std::vector<std::string> expected = {"SimConnected",          "ViewSystemStatus",         "kvz_xml_sound_volume_in",
                                         "kvz_xml_sound_pan_in",  "kvz_xml_sound_volume_out", "kvz_xml_sound_pan_out",
                                         "kvz_volume_played",     "kvz_pan_played",           "kvz_loop_played",
                                         "kvz_xml_sound_loop_out"};
    for (const std::string& control : ExpectedControls(10)) expected.push_back(control);
    expected.push_back("KVZGlobals");
    EXPECT_EQ(expected, created);
    for (const std::string& control : ExpectedControls(10)) EXPECT_EQ(std::vector<double>{0}, VarWrites(control));
    EXPECT_EQ(0.0, GetVar("Old Volume Control"));
}

// Names longer than their keys may hold are not registered: the profile API
// would cut them, and the cut name can be another panel's variable.
TEST_F(ConfigFileTest, NamesTooLongAreNotRegistered) {
    // The limits differ by kind of key: 127 characters for a sound's names and 129 for the
    // engine-wide ones. Names of 127 and 129 characters test the longest that fit, names of 128
    // and 130 the first that do not.
    std::string name127(127, 'n');
    std::string name129(129, 'c');
    std::string tooLong(160, 'z');
    LoadIni("[Config]\nMaxSounds=2\nVolumeVarIn=" + name129 + "\nPanVarIn=" + std::string(130, 'z') +
            "\nGlobalCommands=" + tooLong + "\n[LVars]\nLvar00=" + name127 + "\nLvar01=" + std::string(128, 'z') +
            "\n[Volume_Variables]\nLvar00=" + tooLong + "\n[Pan_Variables]\nLvar00=" + tooLong + "\n");
    EXPECT_TRUE(HasVar(name129)) << "129 characters fit an engine-wide name";
    EXPECT_TRUE(HasVar(name127)) << "127 characters fit a sound's name";
    // The prefix also catches a shortened name, which a search for the full text would miss.
    EXPECT_TRUE(NamesWithPrefix("zzz").empty());
    EXPECT_FALSE(HasVar("kvz_xml_sound_pan_in")) << "a name too long is not replaced by the default";
    EXPECT_FALSE(HasVar("kvz_xml_id_01"));
    EXPECT_FALSE(HasVar("KVZGlobals"));
    EXPECT_TRUE(HasVar("kvz_xml_sound_volume_out")) << "the other names are bound as usual";
}

// A comma in the INI file's folder is part of the path, not the start of a
// volume: the Sounds value itself is split at its comma.
TEST_F(ConfigFileTest, CommaInTheIniFolderDoesNotCutTheSounds) {
    std::string ini = Root() + "\\Users\\Smith, J\\plane\\sound.ini";
    // The second sound has no volume of its own. If its path were completed with the INI folder
    // before the split, the text after the folder's comma would be taken for one.
    ASSERT_TRUE(WriteTextFile(ini,
                              "[Config]\nMaxSounds=2\n[Sounds]\nSound00=engine.wav,80\nSound01=\\sub\\gear.wav\n"
                              "[Volume_Variables]\nLvar00=engine_volume\nLvar01=gear_volume\n"));
    StartGauge(ini.c_str());
    Tick();
    EXPECT_TRUE(Warnings().empty());
    // Sound 1 is loaded first, still in hundredths of a decibel, so its volume of 0 is written as
    // 0. Only then does sound 0 switch the mode with its 80.
    EXPECT_EQ(std::vector<double>{0}, VarWrites("gear_volume")) << "no volume taken from the folder name";
    EXPECT_EQ(std::vector<double>{80}, VarWrites("engine_volume"));
    EXPECT_EQ(1.0, GetVar("Old Volume Control"));
}

// [SECTION] Over the module's life ------------------------------------------------------

// Every block the module takes from the C heap and has not given back.
struct HeapWatch {
    static std::set<void*>& Live() {
        static std::set<void*> live;
        return live;
    }
    // Returned by reference so a test can switch it on and off. It affects calloc alone; malloc
    // keeps working, so the failure can be aimed at the table.
    static bool& FailCalloc() {
        static bool fail = false;
        return fail;
    }
    typedef void* (*CallocFn)(size_t, size_t);
    typedef void* (*MallocFn)(size_t);
    typedef void (*FreeFn)(void*);
    static CallocFn& RealCalloc() {
        static CallocFn f = nullptr;
        return f;
    }
    static MallocFn& RealMalloc() {
        static MallocFn f = nullptr;
        return f;
    }
    static FreeFn& RealFree() {
        static FreeFn f = nullptr;
        return f;
    }
    // Plain static functions, since the module calls them through its import table with no object
    // to pass. That is why the state they share sits in function-local statics.
    static void* Calloc(size_t count, size_t size) {
        if (FailCalloc()) return nullptr;
        void* block = RealCalloc()(count, size);
        if (block) Live().insert(block);
        return block;
    }
    static void* Malloc(size_t size) {
        void* block = RealMalloc()(size);
        if (block) Live().insert(block);
        return block;
    }
    // A null pointer or a block taken before the watch began is not in the set; the erase then
    // does nothing and the block still goes to the real free.
    static void Free(void* block) {
        Live().erase(block);
        RealFree()(block);
    }
    // Call it after the module is loaded and before the start, as blocks taken earlier are not
    // counted. Clearing the set drops what a previous test's module left in it.
    static void Watch(HMODULE module) {
        Live().clear();
        FailCalloc() = false;
        RealCalloc() = reinterpret_cast<CallocFn>(PatchImport(module, "msvcrt.dll", "calloc", reinterpret_cast<void*>(Calloc)));
        RealMalloc() = reinterpret_cast<MallocFn>(PatchImport(module, "msvcrt.dll", "malloc", reinterpret_cast<void*>(Malloc)));
        RealFree() = reinterpret_cast<FreeFn>(PatchImport(module, "msvcrt.dll", "free", reinterpret_cast<void*>(Free)));
    }
};

TEST_F(ConfigFileTest, EachStartReadsTheFileAgainAndEachStopFreesTheTable) {
    HeapWatch::Watch(module.Handle());
    ASSERT_NE(nullptr, HeapWatch::RealCalloc());
    ASSERT_NE(nullptr, HeapWatch::RealFree());
    std::string sounds = "[Sounds]\nSound00=a.wav\n[Volume_Variables]\n";
    std::string slots;
    // Twenty lines such as Lvar07=v7, used in three sections, fill 20 * 3 = 60 variable slots, so
    // a slot that is not released shows up in the count.
    for (int i = 0; i < 20; ++i) {
        char line[96];
        snprintf(line, sizeof(line), "Lvar%02d=v%d\n", i, i);
        slots += line;
    }
    std::string body = sounds + slots + "[Pan_Variables]\n" + slots + "[Frequency_Variables]\n" + slots;
    // Captures body by reference, so it may be used only while body lives. The globals name is the
    // one thing that changes between the files.
    auto file = [&](const std::string& globals) { return "[Config]\nMaxSounds=20\nGlobalCommands=" + globals + "\n" + body; };
    ASSERT_TRUE(WriteTextFile(ModDir() + "\\sound.ini", file("cycle_0")));
    StartGauge("sound.ini");
    Tick();
    ASSERT_TRUE(HasVar("cycle_0"));
    // The count after one load is the baseline: each later load must come to the same number, and
    // each stop must bring it to 0.
    size_t loaded = HeapWatch::Live().size();
    EXPECT_GE(loaded, 1u + 1u) << "version block, and the table with its sixty slots";

    for (int cycle = 1; cycle <= 40; ++cycle) {
        module.Stop();
        ASSERT_EQ(0u, HeapWatch::Live().size()) << "cycle " << cycle;
        // A new name for each cycle, because a variable from an earlier cycle may still exist and
        // would prove nothing about a new read.
        std::string name = "cycle_" + std::to_string(cycle);
        ASSERT_TRUE(WriteTextFile(ModDir() + "\\sound.ini", file(name)));
        module.Start();
        Tick();
        ASSERT_TRUE(HasVar(name)) << "the file is read again";
        ASSERT_EQ(loaded, HeapWatch::Live().size()) << "cycle " << cycle;
    }
    module.Stop();
    EXPECT_EQ(0u, HeapWatch::Live().size());
}

TEST_F(ConfigFileTest, TableThatCannotBeAllocatedDisablesTheSounds) {
    HeapWatch::Watch(module.Handle());
    ASSERT_TRUE(WriteTextFile(ModDir() + "\\sound.ini", "[Config]\nMaxSounds=3\n"));
    StartGauge("sound.ini");
    // Switched on after the start, so the failure meets the load in the next tick and nothing
    // before it.
    HeapWatch::FailCalloc() = true;
    Tick();
    // Switched off before the checks: an assertion may leave the test early, and the idle ticks
    // below must show that the module does not try again even when memory is available.
    HeapWatch::FailCalloc() = false;
    ASSERT_EQ(1u, Warnings().size());
    EXPECT_EQ("No Memory Allocation\nXML Sounds Disabled", Warnings()[0].text);
    EXPECT_EQ(ModPath(), Warnings()[0].caption);
    EXPECT_TRUE(NamesWithPrefix("kvz_xml_id_").empty());

    ClearCalls();
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(0u, CountCalls(PANELS_REGISTER_NAMED_VARIABLE)) << "no start-up attempt, no new load";
    EXPECT_EQ(1u, Warnings().size());

    // The disabled state lasts until a stop and start; the same file then gives its three sounds.
    module.Stop();
    module.Start();
    Tick();
    EXPECT_EQ(ExpectedControls(3), NamesWithPrefix("kvz_xml_id_")) << "a new start loads again";
}

// While no audio device comes up the attempt never reaches Running: it runs
// again at every tick after the load, attaching the status variables each time.
TEST_F(ConfigFileTest, StartupAttemptFollowsTheLoadAtEveryTick) {
    ASSERT_TRUE(UseFakeDirectSound(module.Handle()));
    ResetFakeDirectSound();
    // With no driver, creating the device fails, which keeps the start-up attempt repeating.
    FailDsCall(DsCall::Create, DSERR_NODRIVER);
    StartGauge("");
    ClearCalls();
    Tick();
    EXPECT_EQ(0u, Registrations("FSSimIsPaused")) << "the load's tick has no attempt";
    for (int tick = 1; tick <= 2; ++tick) {
        // Cleared at each tick so that the list below holds the registrations of exactly one
        // attempt, in order.
        ClearCalls();
        Tick();
        std::vector<std::string> registered;
        for (const CallRecord& c : Calls()) {
            if (c.entry == PANELS_REGISTER_NAMED_VARIABLE) registered.push_back(c.text);
        }
        EXPECT_EQ((std::vector<std::string>{"SimConnected", "ViewSystemStatus", "ViewSystemMessages",
                                            "FSSimIsPaused", "FSSoundIsOn", "Old Volume Control", "SoundIsMuted",
                                            "UserMutedSounds", "VoiceAvailable"}),
                  registered)
            << "tick " << tick;
    }
    // The attempts repeat, but the key handler must not pile up with them.
    EXPECT_EQ(1, KeyHandlerCount());
    ResetFakeDirectSound();
}

// Every configuration file a test here writes reads the same by the module's
// sections as key by key: checked as each test ends (read_ways.h).
[[maybe_unused]] const bool kReadBothWays = read_ways::ReadEachTestsFilesBothWays();

}  // namespace
