// How the 32-bit module finds SimConnect: inside an activation context made
// from its own manifest, which names the side-by-side assembly that 32-bit
// simulators install. The manifest is tried under each name it may be stored
// as; ours is resource 101, so the first two names fail.
#include <gtest/gtest.h>

#include "activation_context_record.h"
#include "status_fixture.h"

using namespace panelhost;

TEST_F(StatusTest, BindsThroughTheManifestStoredUnderId101) {
    ASSERT_TRUE(RecordActivationContexts(module.Handle()));
    ASSERT_NO_FATAL_FAILURE(Start(true));
    std::string path = ModuleFilePath(module.Handle());

    const ContextRecord& record = Contexts();
    ASSERT_EQ(3u, record.attempts.size());
    const char* names[] = {"RT_MANIFEST", "IDR_RT_MANIFEST1", "#101"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(names[i], record.attempts[i].resource);
        EXPECT_EQ(path, record.attempts[i].source);
        EXPECT_EQ(32u, record.attempts[i].sizeBytes);
        EXPECT_EQ(static_cast<DWORD>(ACTCTX_FLAG_RESOURCE_NAME_VALID), record.attempts[i].flags);
        EXPECT_EQ(i == 2, record.attempts[i].created) << names[i];
    }
    EXPECT_EQ(1, record.activated);
    EXPECT_EQ(1, record.deactivated);
    EXPECT_EQ(1, record.released);
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_Open")) << "opened once, at the configuration load";
    EXPECT_TRUE(LibraryLoaded("SimConnect.dll"));
}

// Without the assembly SimConnect.dll is never loaded, although one lies
// beside the module: the 32-bit module takes only the assembly's.
TEST_F(StatusTest, WithoutTheAssemblyTheDllBesideIsNotTaken) {
    ASSERT_TRUE(simconnect::HideSimConnectAssembly(module.Handle()));
    char beside[MAX_PATH] = {};
    ASSERT_TRUE(SimConnectBesideModule(module.Handle(), beside, sizeof(beside)));
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(beside));
    StartRunning(OneToneIni(), true);
    EXPECT_FALSE(LibraryLoaded("SimConnect.dll"));
    EXPECT_TRUE(simconnect::Calls().empty());
    EXPECT_EQ(0.0, GetVar("SimConnected"));
    EXPECT_EQ(1, KeyHandlerCount());
}
