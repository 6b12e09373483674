// The audio layer's boxes, word for word: the device and file box, the sound
// action box and the load box.
#include <gtest/gtest.h>

#include "audio_fixture.h"

using namespace panelhost;

// Each test calls one reporter and compares the recorded box word for word. The sound action box
// takes no arguments, so its tests set up a current entry first.
class ErrorReportTest : public AudioTest {
protected:
    // The table is released while SoundCount still has the size CurrentEntry allocated it with;
    // only then does the count go back to 100.
    void TearDown() override {
        ReleaseSoundTable();
        SoundCount = 100;
        AudioTest::TearDown();
    }

    // The current entry is the second of two, so a report that read entry 0 instead of
    // currentIndex would show the wrong name.
    void CurrentEntry(const std::string& fileName, int action) {
        SoundCount = 2;
        ASSERT_TRUE(AllocateSoundTable(2));
        currentIndex = 1;
        lstrcpynA(SoundDetails[1].fileName, fileName.c_str(), TEXT_SIZE);
        SoundTable[1].action = action;
    }

    // The count is an EXPECT, so the test goes on after a miss. With no box recorded the static
    // empty record is returned, and the comparisons fail instead of indexing an empty list. The
    // reference is to be read before the boxes are cleared.
    const MessageBoxRecord& OnlyBox() {
        EXPECT_EQ(1u, Boxes());
        static MessageBoxRecord none;
        return MessageBoxes().empty() ? none : MessageBoxes()[0];
    }
};

// [SECTION] The device and file box ------------------------------------------------------

TEST_F(ErrorReportTest, AnInvalidFileUsesTheGeneralForm) {
    // MMIOERR_INVALIDFILE is 272, hence 0x110. The general form ends in "File " without a colon,
    // while the DirectSound form writes "File: ".
    ReportDeviceError(L"C:\\sounds\\engine.wav", MMIOERR_INVALIDFILE, 5);
    const MessageBoxRecord& box = OnlyBox();
    EXPECT_EQ("Error Encountered\n" +
                  SystemTextOr(MMIOERR_INVALIDFILE, "winmm.dll", "MMIOERR_INVALIDFILE: default file error") +
                  "\nFull Error Code 0x110\nLocation 5\nFile C:\\sounds\\engine.wav",
              box.text);
    EXPECT_EQ(TestModulePath, box.caption);
    EXPECT_EQ(UINT(MB_ICONWARNING | MB_OK), box.flags);
}

TEST_F(ErrorReportTest, ADirectSoundCodeUsesTheDirectSoundForm) {
    ReportDeviceError(L"C:\\sounds\\gear.wav", DSERR_BUFFERLOST, 6);
    EXPECT_EQ("DirectSound Error\n" + SystemTextOr(DSERR_BUFFERLOST, "dsound.dll", "MMSystem - Unspecified Error") +
                  "\nFull Error Code 0x88780096\nLocation 6\nFile: C:\\sounds\\gear.wav",
              OnlyBox().text);
}

TEST_F(ErrorReportTest, OutOfMemoryTakesTheSystemsTextAndNoFileName) {
    ReportDeviceError(L"", E_OUTOFMEMORY, 7);
    std::string text = SystemTextOr(E_OUTOFMEMORY, nullptr, "");
    // Without this check an empty system text would make the expected box one with a blank line,
    // and the test would prove nothing.
    ASSERT_NE("", text) << "the system has a text for E_OUTOFMEMORY";
    EXPECT_EQ("Error Encountered\n" + text + "\nFull Error Code 0x8007000e\nLocation 7\nFile ", OnlyBox().text);
}

TEST_F(ErrorReportTest, ACodeNobodyKnowsGetsTheDefaultName) {
    const HRESULT unknown = 0x1234;
    // The default name is used only when neither the system nor winmm.dll has a text, so the test
    // first makes sure that 0x1234 has none. The null file name must come out as an empty one.
    ASSERT_EQ("", SystemTextOr(unknown, "winmm.dll", "")) << "needs a code without system text";
    ReportDeviceError(nullptr, unknown, 10);
    EXPECT_EQ("Error Encountered\nMMSystem - Unspecified Error\nFull Error Code 0x1234\nLocation 10\nFile ",
              OnlyBox().text);
}

TEST_F(ErrorReportTest, TheCaptionIsTheClassNameOnlyWhileThePathIsUnknown) {
    // Both captions are tried in one test, so a caption settled at the first report and kept would
    // fail the second.
    ModulePathCaption[0] = 0;
    ReportDeviceError(L"", DSERR_NODRIVER, 10);
    lstrcpynA(ModulePathCaption, "D:\\other\\kx4_sound.gau", TEXT_SIZE);
    ReportDeviceError(L"", DSERR_NODRIVER, 10);
    ASSERT_EQ(2u, Boxes());
    EXPECT_EQ("cGaugeSoundClass", MessageBoxes()[0].caption);
    EXPECT_EQ("D:\\other\\kx4_sound.gau", MessageBoxes()[1].caption);
}

TEST_F(ErrorReportTest, LongFileNamesStayWithinTheBoxBuffer) {
    // 3 + 252 + 4 = 259 characters, which with the terminator fill 260.
    std::string name259 = "C:\\" + std::string(252, 'n') + ".wav";
    ASSERT_EQ(259u, name259.size());
    std::wstring wide259(name259.begin(), name259.end());
    ReportDeviceError(wide259.c_str(), DSERR_BUFFERLOST, 5);
    std::wstring tooLong = L"C:\\" + std::wstring(600, L'x') + L".wav";
    ReportDeviceError(tooLong.c_str(), DSERR_BUFFERLOST, 5);
    ASSERT_EQ(2u, Boxes());

    const std::string& whole = MessageBoxes()[0].text;
    EXPECT_EQ(name259, whole.substr(whole.size() - name259.size())) << "a name of 259 characters is shown whole";
    const std::string& cut = MessageBoxes()[1].text;
    EXPECT_LT(cut.size(), 512u);
    // The 6 skips "File: " itself. Of the 607 characters given, 259 remain: the 3 of "C:\" and 256
    // of the 600 x, so the extension is gone.
    std::string tail = cut.substr(cut.find("File: ") + 6);
    EXPECT_EQ("C:\\" + std::string(256, 'x'), tail) << "a longer one is cut to 259 characters";
}

// [SECTION] The sound action box and the load box --------------------------------------------

TEST_F(ErrorReportTest, ASoundBoxNamesTheFacilityErrorSoundAndAction) {
    // Facility and error ID are the upper and lower parts of the code: 0x88780096 gives 0x878 =
    // 2168 and 0x96 = 150, 0x80070057 gives 7 and 0x57 = 87. The fallback text differs from the
    // device box's.
    struct Case {
        HRESULT code;
        std::string text;
    } cases[] = {
        {DSERR_BUFFERLOST, "DirectSound Error\nFacility 2168\nError ID 150\n" +
                               SystemTextOr(DSERR_BUFFERLOST, "dsound.dll", "No system text for this code") +
                               "\nFull Error Code 0x88780096\n\nSound C:\\sounds\\flaps.wav\nAction 4"},
        {E_INVALIDARG, "Error Encountered\nFacility 7\nError ID 87\n" + SystemTextOr(E_INVALIDARG, nullptr, "") +
                           "\nFull Error Code 0x80070057\n\nSound C:\\sounds\\flaps.wav\nAction 4"},
        {MMIOERR_INVALIDFILE, "Error Encountered\nFacility 0\nError ID 272\n" +
                                  SystemTextOr(MMIOERR_INVALIDFILE, "mmdevapi.dll", "No system text for this code") +
                                  "\nFull Error Code 0x110\n\nSound C:\\sounds\\flaps.wav\nAction 4"},
    };
    CurrentEntry("C:\\sounds\\flaps.wav", 4);
    for (const Case& c : cases) {
        // OnlyBox wants exactly one box, so those of the case before must go.
        ClearMessageBoxes();
        LastSoundResult = c.code;
        ReportSoundError();
        const MessageBoxRecord& box = OnlyBox();
        EXPECT_EQ(c.text, box.text);
        EXPECT_EQ(TestModulePath, box.caption);
        EXPECT_EQ(UINT(MB_ICONWARNING | MB_OK), box.flags);
    }
}

TEST_F(ErrorReportTest, ASoundBoxShowsALongNameWhole) {
    std::string name259 = "C:\\" + std::string(252, 's') + ".wav";
    CurrentEntry(name259, 12);
    LastSoundResult = DSERR_BUFFERLOST;
    ReportSoundError();
    const std::string& text = OnlyBox().text;
    // The newline in the search matters: "Sound " alone would already match inside "DirectSound
    // Error". Comparing to the end of the text shows that the long name did not push out the
    // action.
    EXPECT_EQ("\nSound " + name259 + "\nAction 12", text.substr(text.find("\nSound ")));
}

TEST_F(ErrorReportTest, TheLoadBoxNamesTheFile) {
    // This box takes its path as an argument, so no current entry is needed.
    ReportLoadFailure("C:\\sounds\\starter.wav");
    const MessageBoxRecord& box = OnlyBox();
    EXPECT_EQ("LSF - Load Sound File Failed\nC:\\sounds\\starter.wav", box.text);
    EXPECT_EQ(TestModulePath, box.caption);
    EXPECT_EQ(UINT(MB_ICONWARNING | MB_OK), box.flags);
}
