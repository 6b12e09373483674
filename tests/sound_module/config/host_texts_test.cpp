// The host texts that ReadHostInfo fills and the module's reset empties,
// read from the module's own sources running in this host program.
#include <gtest/gtest.h>

#include <string>

#include "gauge_host/panel_host.h"
#include "scratch_files.h"
#include "sound_module/config/host_info.h"
#include "sound_module/gauge/lifecycle.h"
#include "sound_module/state/module_globals.h"

using namespace panelhost;

namespace {

// Each test starts from a reset host with ModuleInstance set to the running executable, so the
// module's path and the host program's path must both equal program_. The tests call ReadHostInfo
// and ResetModule directly, without starting a gauge, and compare the globals these leave behind.
class HostTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHost();
        ImportTable.panelsEntry.fnPtr = FunctionTable();
        GetModuleFileNameA(nullptr, program_, MAX_PATH);
        ModuleInstance = GetModuleHandleA(nullptr);  // this program stands in for the module
    }
    void TearDown() override { ResetModule(); }
    char program_[MAX_PATH] = {};
};

TEST_F(HostTextsTest, PathsFoldersAndTheLookUpText) {
    ReadHostInfo();
    std::string folder = ParentFolder(program_);
    EXPECT_STREQ(program_, ModulePath);
    EXPECT_STREQ(program_, ModulePathCaption);
    EXPECT_STREQ(program_, HostProgramPath);
    EXPECT_EQ(folder, ModuleFolder);
    EXPECT_EQ(folder, HostFolder);
    // The expected text is asked of Windows for code 0, because its wording depends on the system
    // language.
    char success[260] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 0,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), success, sizeof(success), nullptr);
    // Without this check, two empty strings would pass as a match.
    ASSERT_STRNE("", success);
    EXPECT_STREQ(success, SystemErrorText) << "the text for the code the look-up left: 0";
    EXPECT_EQ(10, HostMajorVersion);
    EXPECT_EQ(0, HostInfoStale);
}

TEST_F(HostTextsTest, ResetEmptiesTheTextsAndMarksThemStale) {
    ReadHostInfo();
    ResetModule();
    for (const char* text : {ModulePath, ModuleFolder, HostProgramPath, HostFolder, SystemErrorText}) {
        EXPECT_STREQ("", text);
    }
    EXPECT_EQ(1, HostInfoStale);
    // HostProgramPath was just found empty, so the folder expected next cannot be derived from
    // that text.
    RefreshFolders();
    EXPECT_EQ(ParentFolder(program_), HostFolder) << "the host folder comes from the process";
    EXPECT_STREQ(program_, ModulePathCaption);
    RereadModulePath();
    EXPECT_STREQ(program_, ModulePath);
}

TEST_F(HostTextsTest, CaptionCopyStaysEmptyWithoutTheModuleInstance) {
    // GetModuleFileNameA with a null handle returns the executable's path, here program_, so an
    // unconditional look-up would fill the caption.
    ModuleInstance = nullptr;
    ReadHostInfo();
    EXPECT_STREQ("", ModulePathCaption);
}

}  // namespace
