// panelhost serving its stand-in SimConnect.dll as the side-by-side assembly
// the 32-bit module's manifest names: the module's own binding (manifest,
// activation context, late binding) runs unchanged and loads the stand-in
// beside this program, although this prefix has the real assembly installed;
// descriptions of other manifests go to Windows as they are.
#include <gtest/gtest.h>

#include <string>

#include "activation_context_record.h"
#include "status_fixture.h"
#include "temp_folder.h"
#include "test_paths.h"

using namespace panelhost;

namespace {

std::string LoadedPath(const char* library) {
    HMODULE module = GetModuleHandleA(library);
    return module ? ModuleFilePath(module) : "";
}

// The manifest path of a context's root assembly (the file it was made from).
std::wstring RootManifestPath(HANDLE context) {
    DWORD index = 1;
    SIZE_T needed = 0;
    QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext, nullptr, 0, &needed);
    std::vector<char> bytes(needed + sizeof(wchar_t));
    auto info = reinterpret_cast<ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(bytes.data());
    if (needed == 0 || !QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext, info,
                                     needed, &needed)) {
        return L"";
    }
    return info->lpAssemblyManifestPath ? info->lpAssemblyManifestPath : L"";
}

DWORD AssemblyCount(HANDLE context) {
    SIZE_T needed = 0;
    QueryActCtxW(0, context, nullptr, ActivationContextDetailedInformation, nullptr, 0, &needed);
    std::vector<char> bytes(needed + sizeof(ACTIVATION_CONTEXT_DETAILED_INFORMATION));
    auto info = reinterpret_cast<ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(bytes.data());
    if (!QueryActCtxW(0, context, nullptr, ActivationContextDetailedInformation, info, bytes.size(), &needed)) return 0;
    return info->ulAssemblyCount;
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string Manifest(const std::string& identity) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
           "  <dependency>\n    <dependentAssembly>\n      <assemblyIdentity " +
           identity + " />\n    </dependentAssembly>\n  </dependency>\n</assembly>\n";
}

std::string Identity(const char* name, const char* version, const char* architecture, const char* token) {
    return std::string("type=\"win32\" name=\"") + name + "\" version=\"" + version + "\" processorArchitecture=\"" +
           architecture + "\" publicKeyToken=\"" + token + "\"";
}

const char* SimConnectName = "Microsoft.FlightSimulator.SimConnect";
const char* Token = "67c7c14424d61b5b";

std::string Utf16(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (char c : text) bytes += std::string(1, c) + '\0';
    return bytes;
}

}  // namespace

// The module, run as panelhost runs it, tries its three resource names and
// binds under #101; what it loads is the stand-in beside this program, not
// the copy installed in the prefix's winsxs.
TEST_F(StatusTest, TheModulesOwnBindingLoadsTheStandInBesideTheProgram) {
    ASSERT_TRUE(simconnect::ServeStandInAssembly(module.Handle()));
    StartRunning(OneToneIni(), true);
    EXPECT_EQ(1.0, GetVar("SimConnected"));
    EXPECT_EQ(1u, simconnect::CountCalls("SimConnect_Open")) << "opened once, at the configuration load";
    EXPECT_EQ(BinPath("SimConnect.dll"), LoadedPath("SimConnect.dll"));
    EXPECT_EQ(0, KeyHandlerCount()) << "connected: no key stand-in";

    simconnect::SendSystemEvent("Pause", 1);
    module.Frame();
    EXPECT_EQ(1.0, GetVar("FSSimIsPaused")) << "the stand-in's messages reach the module";
}

// What the three names give: the first two fail as without panelhost, the
// third is served, and the context serves nothing but the stand-in.
TEST(ServedAssemblyTest, TheModulesThreeNamesGiveWhatWindowsWouldAndThenTheStandIn) {
    ASSERT_TRUE(simconnect::ServeStandInAssembly(GetModuleHandleA(nullptr)));
    std::string modulePath = BinPath("kx4_sound.gau");
    for (const char* name : {"RT_MANIFEST", "IDR_RT_MANIFEST1"}) {
        ACTCTXA description = {sizeof(ACTCTXA)};
        description.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        description.lpSource = modulePath.c_str();
        description.lpResourceName = name;
        EXPECT_EQ(INVALID_HANDLE_VALUE, CreateActCtxA(&description)) << name;
        EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError()) << name;
    }
    ACTCTXA description = {sizeof(ACTCTXA)};
    description.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    description.lpSource = modulePath.c_str();
    description.lpResourceName = MAKEINTRESOURCEA(101);
    HANDLE context = CreateActCtxA(&description);
    ASSERT_NE(INVALID_HANDLE_VALUE, context);
    EXPECT_EQ(Wide(BinPath("SimConnect.dll")), RootManifestPath(context));
    EXPECT_EQ(1u, AssemblyCount(context)) << "its own manifest and no dependency: nothing is looked up in winsxs";

    HMODULE library = LoadInContext(context, "SimConnect.dll");
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(BinPath("SimConnect.dll"), ModuleFilePath(library));
    FreeLibrary(library);
}

// Which manifests are meant for SimConnect: the assembly's name, x86 and its
// token, any version (this prefix holds 10.0.61259.0 only, so the other
// version served shows it is not Windows' answer), in UTF-8 or UTF-16; every
// other one goes to Windows, which finds no such assembly here.
TEST(ServedAssemblyTest, OnlyADependencyOnTheSimConnectAssemblyIsServed) {
    ASSERT_TRUE(simconnect::ServeStandInAssembly(GetModuleHandleA(nullptr)));
    TempFolder folder;
    const struct {
        const char* what;
        std::string manifest;
        bool served;
    } cases[] = {
        {"the simulator's", Manifest(Identity(SimConnectName, "10.0.61259.0", "x86", Token)), true},
        {"another version", Manifest(Identity(SimConnectName, "10.0.60905.0", "x86", Token)), true},
        {"letter case", Manifest(Identity("microsoft.flightsimulator.simconnect", "10.0.61259.0", "X86",
                                          "67C7C14424D61B5B")), true},
        {"UTF-16", Utf16(Manifest(Identity(SimConnectName, "10.0.61259.0", "x86", Token))), true},
        {"another token", Manifest(Identity(SimConnectName, "10.0.61259.0", "x86", "0123456789abcdef")), false},
        {"amd64", Manifest(Identity(SimConnectName, "10.0.61259.0", "amd64", Token)), false},
        {"another assembly", Manifest(Identity("Microsoft.Windows.Other", "10.0.61259.0", "x86", Token)), false},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folder.Write("case" + std::to_string(++serial) + ".manifest", c.manifest);
        for (bool wide : {false, true}) {
            std::wstring widePath = Wide(path);
            ACTCTXA a = {sizeof(ACTCTXA)};
            a.lpSource = path.c_str();
            ACTCTXW w = {sizeof(ACTCTXW)};
            w.lpSource = widePath.c_str();
            HANDLE context = wide ? CreateActCtxW(&w) : CreateActCtxA(&a);
            EXPECT_EQ(c.served, context != INVALID_HANDLE_VALUE) << (wide ? "W" : "A");
            if (context == INVALID_HANDLE_VALUE) continue;
            EXPECT_EQ(Wide(BinPath("SimConnect.dll")), RootManifestPath(context));
            ReleaseActCtx(context);
        }
    }
}

// The assembly's own manifest, which names SimConnect as its identity but
// depends on nothing, is no module's binding: Windows makes its context.
TEST(ServedAssemblyTest, AManifestThatIsTheAssemblyItselfGoesToWindows) {
    ASSERT_TRUE(simconnect::ServeStandInAssembly(GetModuleHandleA(nullptr)));
    TempFolder folder;
    std::string path = folder.Write(
        "self.manifest",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n  <assemblyIdentity " +
            Identity(SimConnectName, "10.0.61259.0", "x86", Token) + "/>\n  <file name=\"SimConnect.dll\"/>\n</assembly>\n");
    ACTCTXA description = {sizeof(ACTCTXA)};
    description.lpSource = path.c_str();
    HANDLE context = CreateActCtxA(&description);
    ASSERT_NE(INVALID_HANDLE_VALUE, context);
    EXPECT_EQ(Wide(path), RootManifestPath(context));
    ReleaseActCtx(context);
}
