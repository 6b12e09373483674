// The sound module as a gauge module: its records, its timer, its services
// and the one-time notice, driven through the real DLL.
#include <gtest/gtest.h>

#include <string.h>

#include "module_records.h"
#include "raw_record.h"
#include "sound_module_fixture.h"

using namespace panelhost;

namespace {

// MB_OK is zero, so the comparison takes only boxes whose flags are entirely zero. A box with an
// icon or another button set is not counted, which keeps the module's other messages apart from
// the notice.
size_t NoticeCount() {
    size_t count = 0;
    for (const MessageBoxRecord& box : MessageBoxes()) count += box.flags == MB_OK ? 1 : 0;
    return count;
}

}  // namespace

TEST_F(SoundModuleTest, RecordsHaveTheHostsShape) {
    // A fatal failure inside the helper returns only from the helper. The wrapper ends this test
    // too, before the pointers below are followed.
    ASSERT_NO_FATAL_FAILURE(ExpectModuleRecords(module, {"Sound", 10, 256, 0x83}));

    GAUGEHDR* gauge = module.Gauge();
    EXPECT_EQ(nullptr, gauge->mouseRect);
    PELEMENT_HEADER element = *gauge->elementsList;
    EXPECT_EQ(nullptr, element->nextElement);
    EXPECT_EQ(nullptr, element->previousElement);
}

// The records as the simulator reads them: byte offsets of its SDK, not our
// declarations. Fields the module does not set hold zeros.
TEST_F(SoundModuleTest, RecordsReadBackAtTheSimulatorsOffsets) {
    const GAUGEHDR* gauge = module.Gauge();
    EXPECT_EQ(reinterpret_cast<const void*>(gauge->gaugeCallback), raw::Pointer(gauge, raw::HeaderCallback));
    EXPECT_EQ(nullptr, raw::Pointer(gauge, raw::HeaderMouseList)) << "no mouse areas";
    // The search gives back its end offset when it finds nothing, so a result equal to the end
    // means that the whole span is zero. The parameter field is the end here, not part of the
    // span, because the host fills it.
    EXPECT_EQ(raw::HeaderParameters, raw::FirstNonZero(gauge, raw::HeaderUserData, raw::HeaderParameters));
    EXPECT_EQ(raw::HeaderBytes, raw::FirstNonZero(gauge, raw::HeaderUsage, raw::HeaderBytes));

    const void* element = *gauge->elementsList;
    EXPECT_EQ(0u, raw::Read<uint32_t>(element, 0)) << "static image";
    EXPECT_EQ(256u, raw::Read<uint32_t>(element, 4));
    EXPECT_EQ(gauge, raw::Pointer(element, raw::ElementGauge));
    EXPECT_EQ(0x83u, raw::Read<uint32_t>(element, raw::ElementImageFlags));
    // The search starts 4 bytes on, past the 32-bit image flags just read, which are not zero.
    EXPECT_EQ(raw::At(96, 148), raw::FirstNonZero(element, raw::ElementImageFlags + 4, raw::At(96, 148)))
        << "the rest of the host's static image record is zeroed";

    // Set only now, after the checks for zeros, and read back through the raw offset to show that
    // the string pointer lands where the simulator looks for it.
    module.SetParameters("Z:\\aircraft\\sound.ini");
    EXPECT_STREQ("Z:\\aircraft\\sound.ini", static_cast<const char*>(raw::Pointer(gauge, raw::HeaderParameters)));
    ASSERT_TRUE(module.Install()) << module.LoadError();
    EXPECT_TRUE(module.MouseAreas().valid);
    EXPECT_TRUE(module.MouseAreas().records.empty());
}

TEST_F(SoundModuleTest, BitmapIsTenByTenBlackOnAGreyPalette) {
    // Type 2 is RT_BITMAP, and 256 is the image number that the element record carries. A bitmap
    // resource has no file header, so its data starts directly with the BITMAPINFO.
    HRSRC resource = FindResourceA(module.Handle(), MAKEINTRESOURCEA(256), MAKEINTRESOURCEA(2));
    ASSERT_NE(nullptr, resource);
    auto info = static_cast<const BITMAPINFO*>(LockResource(LoadResource(module.Handle(), resource)));
    EXPECT_EQ(10, info->bmiHeader.biWidth);
    EXPECT_EQ(10, info->bmiHeader.biHeight);
    EXPECT_EQ(8, info->bmiHeader.biBitCount);
    // Entry n must be grey level n, so a pixel's index is also its brightness and index 0 is
    // black.
    for (int n = 0; n < 256; ++n) {
        const RGBQUAD& c = info->bmiColors[n];
        ASSERT_TRUE(c.rgbRed == n && c.rgbGreen == n && c.rgbBlue == n) << "palette entry " << n;
    }
    auto pixels = reinterpret_cast<const BYTE*>(info->bmiColors + 256);
    // Bitmap rows are padded to a multiple of 4 bytes: 10 pixels of 8 bits take 12 bytes, 120 for
    // the 10 rows. The padding is checked as well.
    for (int i = 0; i < 12 * 10; ++i) ASSERT_EQ(0, pixels[i]);
}

#ifdef _WIN64
// 64-bit simulators have no side-by-side SimConnect assembly to name, and the
// module binds SimConnect.dll without one.
TEST_F(SoundModuleTest, CarriesNoManifest) {
    int manifests = 0;
    // Type 24 is RT_MANIFEST. With no such resource the callback does not run and the count stays
    // 0. The lambda captures nothing, as a Windows callback requires, so the counter travels as
    // the LONG_PTR argument.
    EnumResourceNamesA(module.Handle(), MAKEINTRESOURCEA(24),
                       [](HMODULE, LPCSTR, LPSTR, LONG_PTR count) -> BOOL {
                           ++*reinterpret_cast<int*>(count);
                           return TRUE;
                       },
                       reinterpret_cast<LONG_PTR>(&manifests));
    EXPECT_EQ(0, manifests);
    // Finding the bitmap through the same handle shows that the zero above is not the result of an
    // unusable handle.
    EXPECT_NE(nullptr, FindResourceA(module.Handle(), MAKEINTRESOURCEA(256), MAKEINTRESOURCEA(2))) << "the bitmap is there";
}
#else
TEST_F(SoundModuleTest, ManifestNamesTheSimConnectAssembly) {
    HRSRC resource = FindResourceExA(module.Handle(), MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(101), 1033);
    ASSERT_NE(nullptr, resource);
    // Resource data has no terminating null, so the length must come from the resource's size.
    std::string text(static_cast<const char*>(LockResource(LoadResource(module.Handle(), resource))),
                     SizeofResource(module.Handle(), resource));
    // The text opens with the UTF-8 byte order mark.
    EXPECT_EQ(0, text.compare(0, 3, "\xEF\xBB\xBF"));
    EXPECT_NE(std::string::npos, text.find("name=\"Microsoft.FlightSimulator.SimConnect\""));
    EXPECT_NE(std::string::npos, text.find("version=\"10.0.61259.0\""));
    EXPECT_NE(std::string::npos, text.find("processorArchitecture=\"x86\""));
    EXPECT_NE(std::string::npos, text.find("publicKeyToken=\"67c7c14424d61b5b\""));
}
#endif

TEST_F(SoundModuleTest, TimerTicksUntilTheFirstUpdateAndNeverAfter) {
    StartGauge("sound.ini");
    ASSERT_EQ(1u, Timers().size());
    EXPECT_EQ(55u, Timers()[0].intervalMs);

    ClearCalls();
    ASSERT_TRUE(Ticks(3));
    EXPECT_EQ(3u, TickCount());

    ClearCalls();
    module.Update();
    EXPECT_FALSE(TimerAlive());
    // The timer is already dead, so this one tick can only come from the update. Timer and updates
    // must not both drive the module, or it would tick twice as often as intended.
    EXPECT_EQ(1u, TickCount()) << "the update runs the tick itself";

    ClearCalls();
    EXPECT_FALSE(Ticks(1));
    Frames(4);
    EXPECT_EQ(4u, TickCount());
    // The list keeps killed timers and outlives ClearCalls, so its size counts every timer set
    // since the start.
    EXPECT_EQ(1u, Timers().size()) << "nothing restarts the timer";
}

TEST_F(SoundModuleTest, UpdateBeforeAnyTickMeansNoNotice) {
    StartGauge("sound.ini");
    module.Update();
    EXPECT_FALSE(TimerAlive());
    // Frames run the tick as well but raise no notice; only a tick from the timer does.
    Frames(3);
    EXPECT_EQ(0u, NoticeCount());
}

TEST_F(SoundModuleTest, NoticeShowsParameterAndModulePathOncePerLoad) {
    StartGauge("my sound.ini");
    ASSERT_TRUE(Ticks(3));
    ASSERT_EQ(1u, NoticeCount());
    const MessageBoxRecord& box = MessageBoxes()[0];  // before the tick's own boxes
    EXPECT_EQ("my sound.ini", box.caption);
    EXPECT_EQ(static_cast<UINT>(MB_OK), box.flags);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module.Handle(), path, MAX_PATH);
    EXPECT_EQ(path, box.text);

    // Stop and Start leave the library loaded, so the module's memory of having shown the notice
    // survives them.
    module.Stop();
    module.Start();
    ASSERT_TRUE(Ticks(2)) << "a new start runs the timer again";
    EXPECT_EQ(1u, NoticeCount()) << "not again while the library stays loaded";

    module.Stop();
    module.Unload();
    ASSERT_TRUE(module.Load(BinPath("kx4_sound.gau"), TimerMode::HostClock));
    // The recorded boxes belong to the test program and outlive the unload. Without this the first
    // load's notice would be counted again.
    ClearMessageBoxes();
    StartGauge("my sound.ini");
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(1u, NoticeCount()) << "a new load shows it again";
}

TEST_F(SoundModuleTest, NoNoticeWithoutParameterString) {
    StartGauge(nullptr);
    // Ticks without a string must not use up the single notice, or the string set below would come
    // too late to be shown.
    ASSERT_TRUE(Ticks(3));
    EXPECT_EQ(0u, NoticeCount());
    module.SetParameters("late.ini");
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(1u, NoticeCount()) << "shown once the host has filled the string";
}

TEST_F(SoundModuleTest, StopAndStartRunsTheTimerAgainUntilTheNextUpdate) {
    StartGauge("sound.ini");
    module.Update();
    module.Stop();
    EXPECT_FALSE(TimerAlive());
    module.Start();
    // The killed first timer is still listed at index 0, so the new one is at index 1.
    ASSERT_EQ(2u, Timers().size());
    EXPECT_TRUE(Timers()[1].alive);
    ASSERT_TRUE(Ticks(2));
    module.Update();
    EXPECT_FALSE(TimerAlive());
}

TEST_F(SoundModuleTest, StopWhileTheTimerRunsKillsIt) {
    StartGauge("sound.ini");
    ASSERT_TRUE(Ticks(1));
    module.Stop();
    EXPECT_FALSE(TimerAlive());
    EXPECT_FALSE(Ticks(1));
}

TEST_F(SoundModuleTest, NullGaugeHeaderOnUpdateOnlyStopsTheTimer) {
    StartGauge("sound.ini");
    ClearCalls();
    // The timer ends whether or not a header comes with the update; only the tick depends on the
    // header.
    module.Service(PANEL_SERVICE_PRE_UPDATE, nullptr);
    EXPECT_FALSE(TimerAlive());
    EXPECT_EQ(0u, TickCount());
}

TEST_F(SoundModuleTest, InitialisationNamesTheStatusSlotsAndWindowClearsMessages) {
    // A value other than zero beforehand proves that the 0 read at the end was written by the
    // module.
    SetVar("ViewSystemMessages", 3);
    StartGauge("sound.ini");
    for (const char* name : {"FSSimIsPaused", "FSSoundIsOn", "Old Volume Control", "SoundIsMuted",
                             "UserMutedSounds", "VoiceAvailable"}) {
        EXPECT_TRUE(HasVar(name)) << name;
    }
    EXPECT_EQ(0.0, GetVar("ViewSystemMessages"));
}

TEST_F(SoundModuleTest, FirstQueryLooksUpEmptyNamesLaterQueriesTheHeldNames) {
    module.SetParameters("sound.ini");
    module.Start();
    ClearCalls();
    module.Service(PANEL_SERVICE_POST_QUERY);
    std::vector<std::string> first;
    for (const CallRecord& c : Calls()) {
        if (c.entry == PANELS_CHECK_NAMED_VARIABLE) first.push_back(c.text);
    }
    // The name slots are still empty before the initialise service, so six lookups go out with
    // empty names, and none may register a variable.
    EXPECT_EQ(std::vector<std::string>(6, ""), first);
    EXPECT_EQ(0u, CountCalls(PANELS_REGISTER_NAMED_VARIABLE));

    // Initialising fills the slots, and the names last through the Stop and Start that follow.
    // Four of the six lookups then carry a name; the last two stay empty.
    module.Service(PANEL_SERVICE_POST_INITIALIZE);
    module.Stop();
    module.Start();
    ClearCalls();
    module.Service(PANEL_SERVICE_POST_QUERY);
    std::vector<std::string> second;
    for (const CallRecord& c : Calls()) {
        if (c.entry == PANELS_CHECK_NAMED_VARIABLE) second.push_back(c.text);
    }
    EXPECT_EQ((std::vector<std::string>{"FSSoundIsOn", "Old Volume Control", "FSSimIsPaused",
                                        "UserMutedSounds", "", ""}),
              second);
}

TEST_F(SoundModuleTest, OtherServicesDoNothing) {
    module.SetParameters("sound.ini");
    module.Start();
    ClearCalls();
    // The list leaves out 1, 5, 6 and 14 and adds 100 and -1 as numbers outside the range.
    for (SINT32 service : {0, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 15, 100, -1}) module.Service(service);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(TimerAlive());
}

TEST_F(SoundModuleTest, GaugeRoutinesForwardTheElementToTheHost) {
    GAUGEHDR* gauge = module.Gauge();
    PELEMENT_HEADER element = *gauge->elementsList;
    char expected[32];
    // The host's call records begin with the element's address in this format, so finding it at
    // position 0 below is a prefix match.
    snprintf(expected, sizeof(expected), "%p", static_cast<void*>(element));
    ClearCalls();
    gauge->queryRoutine();
    gauge->installRoutine(reinterpret_cast<void*>(0x1234));
    gauge->initializeRoutine();
    gauge->updateRoutine();
    gauge->generateRoutine(7);
    gauge->drawRoutine();
    gauge->killRoutine();
    // Exactly one host call per routine. This has to be an ASSERT because the loop below indexes
    // seven records.
    ASSERT_EQ(7u, Calls().size());
    const int entries[] = {PANELS_ELEMENT_LIST_QUERY,  PANELS_ELEMENT_LIST_INSTALL,
                           PANELS_ELEMENT_LIST_INITIALIZE, PANELS_ELEMENT_LIST_UPDATE,
                           PANELS_ELEMENT_LIST_GENERATE, PANELS_ELEMENT_LIST_PLOT,
                           PANELS_ELEMENT_LIST_KILL};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(entries[i], Calls()[i].entry);
        EXPECT_EQ(0u, Calls()[i].text.find(expected)) << Calls()[i].text;
    }
    // Install and generate pass an argument on, recorded after the address and a space. The value
    // 0x1234 is only compared, as a marker.
    char install[64];
    snprintf(install, sizeof(install), "%s %p", expected, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(install, Calls()[1].text);
    EXPECT_EQ(std::string(expected) + " 7", Calls()[4].text);
}

TEST_F(SoundModuleTest, TimerInsideTheNoticeBoxDoesNotShowItAgain) {
    // An open message box keeps dispatching messages, so the timer can tick inside it. The module
    // must note the notice as shown before it opens the box, or each nested tick would open
    // another.
    SetTimerFiresInBox(2);
    StartGauge("sound.ini");
    ClearCalls();
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(1u, NoticeCount());
    EXPECT_EQ(3u, TickCount()) << "two ticks inside the box, then the outer one";
}
