// What every gauge update of Tarnwing does: the G-meter position from the
// aircraft's G load, and the cost of an update (calls and allocations).
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include "systems_module_fixture.h"

using namespace panelhost;
using namespace systems_test;

namespace {

// Feeds G loads to the running module and reads back the calculator code it sends, first for the
// position written and then for what an update costs. For the cost, the module's imported
// allocation functions are replaced by wrappers that raise one shared counter and pass the call
// on. The order matters there: imports are patched before connecting, and the counter is zeroed
// after it, so that only messages and updates are measured.
struct GCase {
    double g;
    const char* written;
};

// The position is 10 * G + 40 with G held to -4..12: 1.25 gives 52.5, and the infinities end at
// 160 and 0. The final row must stay one that gives 0, because the test reads the variable after
// the loop.
const GCase GCases[] = {
    {1.0, "50.000000"}, {0.5, "45.000000"}, {-6.0, "0.000000"}, {13.0, "160.000000"}, {2.0, "60.000000"},
    {-4.0, "0.000000"}, {12.0, "160.000000"}, {1.25, "52.500000"}, {-2.5, "15.000000"}, {INFINITY, "160.000000"},
    {-INFINITY, "0.000000"},
};

std::string LastMeterText() {
    std::vector<std::string> texts = CodeTexts();
    // back() on an empty vector is undefined, so no text at all becomes an empty string and simply
    // fails the comparison.
    return texts.empty() ? "" : texts.back();
}

}  // namespace

TEST_F(SystemsModuleTest, GMeterFollowsTheGLoadOnEveryUpdate) {
    Connect();
    for (const GCase& c : GCases) {
        SetSimVar("G FORCE", c.g);
        ClearCalls();
        // Two updates give read, write, read, write, so the writes are at 1 and 3.
        Updates(2);
        std::vector<std::string> texts = CodeTexts();
        ASSERT_EQ(4u, texts.size()) << "G " << c.g;
        EXPECT_EQ("(A:G FORCE, GForce)", texts[0]);
        EXPECT_EQ(std::string(c.written) + GMeterCode, texts[1]) << "G " << c.g;
        EXPECT_EQ(texts[1], texts[3]) << "written again, unchanged";
    }
    EXPECT_EQ(0.0, GetVar("kx4_gmeter"));  // the last case
}

TEST_F(SystemsModuleTest, GThatIsNotANumberKeepsTheLastPosition) {
    Connect();
    // NaN is set before the first update, so no earlier position exists and the module must fall
    // back on 10 * 1 + 40 = 50.
    SetSimVar("G FORCE", NAN);
    ClearCalls();
    Updates(1);
    EXPECT_EQ(std::string("50.000000") + GMeterCode, LastMeterText()) << "before any: the one for 1 G";
    SetSimVar("G FORCE", 2.0);
    Updates(1);
    SetSimVar("G FORCE", NAN);
    Updates(2);
    // One write per update: the starting 50, then 60 for 2 G, then 60 twice more while G is NaN.
    EXPECT_EQ(std::vector<double>({50.0, 60.0, 60.0, 60.0}), VarWrites("kx4_gmeter"));
}

TEST_F(SystemsModuleTest, UnreadableGReadsAsZero) {
    ResetHost();  // no A: variables: the host cannot evaluate the read
    simconnect::Reset();
    Connect();
    Updates(1);
    // A failed read gives 0, which is a valid G load: 10 * 0 + 40 = 40. Unlike NaN it does not
    // hold the last position.
    EXPECT_EQ(std::string("40.000000") + GMeterCode, LastMeterText());
}

// [SECTION] Cost of an update

namespace {

int Allocations = 0;
// These hold the module's original entries. One stays null when the module does not import that
// function, and then its wrapper is not reached either.
void* (*RealMalloc)(size_t) = nullptr;
void* (*RealCalloc)(size_t, size_t) = nullptr;
void* (*RealRealloc)(void*, size_t) = nullptr;
LPVOID(WINAPI* RealHeapAlloc)(HANDLE, DWORD, SIZE_T) = nullptr;
LPVOID(WINAPI* RealHeapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T) = nullptr;

void* CountedMalloc(size_t n) {
    ++Allocations;
    // The request goes on to the original function, so the memory still belongs to the heap that
    // will later free it.
    return RealMalloc(n);
}
void* CountedCalloc(size_t n, size_t size) {
    ++Allocations;
    return RealCalloc(n, size);
}
void* CountedRealloc(void* p, size_t n) {
    ++Allocations;
    return RealRealloc(p, n);
}
// WINAPI must match the replaced function, as the module calls through the import entry with that
// convention.
LPVOID WINAPI CountedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T n) {
    ++Allocations;
    return RealHeapAlloc(heap, flags, n);
}
LPVOID WINAPI CountedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID p, SIZE_T n) {
    ++Allocations;
    return RealHeapReAlloc(heap, flags, p, n);
}

template <typename Fn>
bool Patch(HMODULE module, const char* dll, const char* name, Fn replacement, Fn* real) {
    // A null result means the module has no such import. The shared type Fn makes the compiler
    // check that wrapper and original have the same signature.
    void* previous = PatchImport(module, dll, name, reinterpret_cast<void*>(replacement));
    if (previous != nullptr) *real = reinterpret_cast<Fn>(previous);
    return previous != nullptr;
}

// Every allocation the module asks the runtime or the heap for is counted:
// operator new of the static C++ runtime ends in malloc.
int CountModuleAllocations(HMODULE module) {
    int patched = 0;
    patched += Patch(module, "msvcrt.dll", "malloc", CountedMalloc, &RealMalloc);
    patched += Patch(module, "msvcrt.dll", "calloc", CountedCalloc, &RealCalloc);
    patched += Patch(module, "msvcrt.dll", "realloc", CountedRealloc, &RealRealloc);
    patched += Patch(module, "kernel32.dll", "HeapAlloc", CountedHeapAlloc, &RealHeapAlloc);
    patched += Patch(module, "kernel32.dll", "HeapReAlloc", CountedHeapReAlloc, &RealHeapReAlloc);
    const char* others[] = {"LocalAlloc", "GlobalAlloc", "VirtualAlloc", "LocalReAlloc", "GlobalReAlloc"};
    for (const char* name : others) {
        void* previous = PatchImport(module, "kernel32.dll", name, nullptr);
        // The null was only a probe, so an entry that was found is put back before the module can
        // run again.
        if (previous != nullptr) PatchImport(module, "kernel32.dll", name, previous);
        EXPECT_EQ(nullptr, previous) << "the module imports " << name << ", which is not counted";
    }
    Allocations = 0;
    return patched;
}

}  // namespace

// One calculator-code read, one write and at most one SimConnect call per
// update, whatever the battery does; nothing allocated on the way, nor by the
// messages between updates.
TEST_F(SystemsModuleTest, UpdateCostsOneReadOneWriteAtMostOneSimConnectCallAndNoAllocation) {
    // If nothing could be patched, a count of 0 at the end would prove nothing, so at least one
    // entry is required.
    ASSERT_GE(CountModuleAllocations(module.Handle()), 1) << "no allocation entry point found to count";
    SetSimVar("ELECTRICAL BATTERY VOLTAGE", 17.0);
    Connect();
    // Connecting may allocate; only what follows must not.
    Allocations = 0;
    // NaN and values beyond both ends are included, so the held position and both clamps are
    // measured too.
    const double gs[] = {1.0, 3.3, NAN, -5.0, 2.0, 14.0, 0.0, 1.0};
    for (double g : gs) {
        SetSimVar("G FORCE", g);
        simconnect::DeliverMessages();
        // 2.0 occurs once in the list, so the event is raised once. It comes after this round's
        // delivery and is left for the next one.
        if (g == 2.0) simconnect::RaiseSimEvent("ENGINE_AUTO_START", 1);
        // Cleared after the delivery, so the limits below apply to the update alone and not to the
        // messages.
        ClearRecords();
        module.Update();
        std::vector<std::string> texts = CodeTexts();
        ASSERT_EQ(2u, texts.size()) << "G " << g;
        EXPECT_EQ("(A:G FORCE, GForce)", texts[0]);
        EXPECT_NE(std::string::npos, texts[1].find(GMeterCode));
        EXPECT_LE(simconnect::Calls().size(), 1u) << "G " << g;
        EXPECT_EQ(3u, Calls().size()) << "the two code calls and the update routine's forward";
    }
    simconnect::DeliverMessages();
    EXPECT_EQ(1u, simconnect::PerformedCount("ENGINE_AUTO_START")) << "messages flowed between the updates";
    // The voltage rose from 17 to 20, so the battery was being topped up while the calls were
    // counted.
    EXPECT_EQ(20.0, GetSimVar("ELECTRICAL BATTERY VOLTAGE"));
    EXPECT_EQ(0, Allocations);
}
