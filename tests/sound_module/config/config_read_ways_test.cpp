// The module's two ways of reading its configuration give the same: the
// files of the configuration fixtures and thousands generated from a printed
// seed (ini_generator.h), each loaded by the real module from its sections
// and key by key. KX4_READ_WAYS_CASES and KX4_READ_WAYS_SEED pick how many
// and which; KX4_READ_WAYS_SHARD ("i/N") one of N slices of them, so that N
// programs side by side go through the series between them.
#include <gtest/gtest.h>

#include <stdio.h>

#include <initializer_list>
#include <string>

#include "ini_generator.h"
#include "read_ways.h"

namespace {

// A folder for each shard: shards side by side must not clear each other's.
std::string Folder() {
    const ini_generator::Slice slice = ini_generator::SliceFrom("KX4_READ_WAYS_SHARD");
    return BinPath("config_read_ways_test.d") + (slice.shards > 1 ? "_" + std::to_string(slice.shard) : "");
}

class ReadWaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The module's own dependencies stay loaded between its loads.
        for (const char* dll : {"dsound.dll", "winmm.dll", "version.dll", "shlwapi.dll", "psapi.dll"}) LoadLibraryA(dll);
        RemoveTree(Folder());
        ASSERT_TRUE(MakeFolders(Folder()));
    }
    void TearDown() override {
        pair.Close();
        RemoveTree(Folder());
    }

    const std::string module = BinPath("kx4_sound.gau");
    read_ways::ModulePair pair;
};

// The fixtures the builders' tools and the demo read.
TEST_F(ReadWaysTest, TheProjectsOwnFilesReadTheSame) {
    const std::string root = std::string("Z:") + KX4_SOURCE_DIR;
    for (const char* file : {"/examples/demo_aircraft/sound.ini", "/tests/support/check_fixture/problems.ini"}) {
        SCOPED_TRACE(file);
        read_ways::Comparison c = read_ways::CompareWays(module, root + file);
        EXPECT_EQ("", c.difference);
        EXPECT_EQ(read_ways::FROM_SECTIONS, c.outcome) << "a file like these is read from its sections";
    }
}

TEST_F(ReadWaysTest, GeneratedFilesReadTheSame) {
    const ini_generator::Series series =
        ini_generator::SeriesFrom("KX4_READ_WAYS_SEED", 0x5EC7, "KX4_READ_WAYS_CASES", 10000);
    const ini_generator::Slice slice = ini_generator::SliceFrom("KX4_READ_WAYS_SHARD");
    ASSERT_TRUE(slice.Valid()) << "KX4_READ_WAYS_SHARD is i/N with i below N, not " << getenv("KX4_READ_WAYS_SHARD");
    const unsigned long long seed = series.seed;
    const unsigned long long files = slice.FilesOf(series.cases);
    printf("read ways: seed 0x%llX, shard %u/%u: %llu of %llu files (KX4_READ_WAYS_SEED, KX4_READ_WAYS_CASES, "
           "KX4_READ_WAYS_SHARD)\n",
           seed, slice.shard, slice.shards, files, series.cases);
    fflush(stdout);
    ASSERT_TRUE(pair.Open(Folder()));
    int outcomes[4] = {};
    int failures = 0;
    for (unsigned long long n = slice.shard; n < series.cases; n += slice.shards) {
        std::string text = ini_generator::GeneratedIni(seed, n);
        std::string path = Folder() + "\\case" + std::to_string(n) + ".ini";
        ASSERT_TRUE(WriteTextFile(path, text));
        read_ways::Age(path);
        read_ways::Comparison c = pair.Compare(path);
        ++outcomes[c.outcome];
        if (!c.difference.empty() && ++failures <= 3) {
            ADD_FAILURE() << "file " << n << " of seed 0x" << std::hex << seed << std::dec
                          << " reads otherwise by sections than key by key:\n"
                          << c.difference << "\n--- the file:\n"
                          << read_ways::Shown(text);
        }
        DeleteFileA(path.c_str());
    }
    printf("read ways: seed 0x%llX, shard %u/%u, %llu files, %d differences\n  read from the sections alone: %d\n"
           "  some keys asked of the profile API again: %d\n  read key by key: %d\n",
           seed, slice.shard, slice.shards, files, failures, outcomes[read_ways::FROM_SECTIONS],
           outcomes[read_ways::SOME_KEYS_ASKED], outcomes[read_ways::KEY_BY_KEY]);
    EXPECT_EQ(0, failures);
    EXPECT_GT(outcomes[read_ways::FROM_SECTIONS], static_cast<int>(files / 4)) << "most files are read from sections";
}

}  // namespace
