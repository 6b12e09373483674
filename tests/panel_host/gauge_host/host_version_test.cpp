// The host program's version block written into a copy of a program: any
// A.B.C.D reads back from the copy as Windows reads a version (the fixed
// part the module reads, and the FileVersion text), and nothing else parses
// as a version.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "gauge_host/panel_host.h"
#include "temp_folder.h"
#include "test_paths.h"

using namespace panelhost;

namespace {

// Returns "" both when the program has no version resource and when it has no FileVersion string
// under 040904B0 (US English, Unicode). The text found points into the block, so it is copied into
// the returned string before the block goes.
std::string FileVersionText(const std::string& path) {
    DWORD ignored = 0;
    // A size of 0 means failure; the empty block is caught below, before its data is used.
    std::vector<char> block(GetFileVersionInfoSizeA(path.c_str(), &ignored));
    char* text = nullptr;
    UINT length = 0;
    if (block.empty() || !GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()) ||
        !VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<void**>(&text),
                        &length)) {
        return "";
    }
    return text;
}

}  // namespace

TEST(HostVersionTest, AnyVersionIsStampedIntoACopyAndReadsBackAsWindowsReadsIt) {
    TempFolder folder;
    std::string copy = folder.Path("host.exe");
    ASSERT_TRUE(CopyFileA(BinPath("panelhost.exe").c_str(), copy.c_str(), FALSE));
    ASSERT_EQ("10.0.61259.0", ProgramVersion(copy)) << "as built";
    const struct {
        const char* asked;
        const char* reads;
    } cases[] = {{"9.1.0.30612", "9.1.0.30612"}, {"2.5.0.7", "2.5.0.7"},       {"0.0.0.0", "0.0.0.0"},
                 {"65535.65535.65535.65535", "65535.65535.65535.65535"},      {"010.00.5.0", "10.0.5.0"}};
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(StampProgramVersion(copy, c.asked, &error)) << c.asked << ": " << error;
        EXPECT_EQ(c.reads, ProgramVersion(copy)) << c.asked;
        EXPECT_EQ(c.reads, FileVersionText(copy)) << c.asked;
    }
    DeleteFileA(copy.c_str());
}

TEST(HostVersionTest, OnlyFourNumbersOfSixteenBitsAreAVersion) {
    const char* refused[] = {"", "1.2.3", "1.2.3.4.5", "65536.0.0.0", "a.b.c.d", "1..2.3", "-1.0.0.0",
                             "1.2.3.4 ", " 1.2.3.4", "1.2.3.4x", "0x10.0.0.0", "1.2.3.999999"};
    for (const char* text : refused) {
        uint16_t parts[4] = {};
        EXPECT_FALSE(ParseVersion(text, parts)) << '"' << text << '"';
    }
    std::string error;
    // The test creates no unused.exe; the error must name the expected form, not a file that
    // failed to open.
    EXPECT_FALSE(StampProgramVersion("unused.exe", "1.2.3", &error));
    EXPECT_NE(std::string::npos, error.find("A.B.C.D")) << error;
}
