// Codes into text: the fixed multimedia names, and the system's text taken
// into a fixed buffer only when it fits.
#include <gtest/gtest.h>

#include <string.h>

#include "sound_module/state/system_text.h"

// Checks the two ways a code becomes text. MultimediaErrorName answers from fixed names, with one
// default for codes it does not know, including gaps between known ranges. SystemText hands out a
// text that goes back through ReleaseSystemText, and SystemTextInto fills the caller's buffer,
// returning 1 on success and 0 with an empty buffer otherwise.
TEST(MultimediaErrorNameTest, KnownCodesHaveTheirNamesAndOthersTheDefault) {
    struct Case {
        UINT code;
        const char* text;
    } cases[] = {
        {1, "MMSYSERR_ERROR: unspecified error"},
        {12, "MMSYSERR_HANDLEBUSY: handle being used simultaneously on another thread eg callback"},
        {13, "MMSYSERR_INVALIDALIAS: specified alias not found"},
        {14, "MMSYSERR_INVALIDALIAS: bad registry database"},
        {21, "MMSYSERR_MOREDATA: more data to be returned"},
        {33, "WAVERR_STILLPLAYING: still something playing"},
        {71, "MIDIERR_DONT_CONTINUE: thru device 'eating' a message"},
        {97, "TIMERR_NOCANDO: request not completed"},
        {129, "TIMERR_STRUCT: time struct size"},
        {167, "JOYERR_UNPLUGGED: joystick is unplugged"},
        {257, "MMIOERR_FILENOTFOUND: file not found"},
        {266, "MMIOERR_UNBUFFERED"},
        {272, "MMIOERR_INVALIDFILE: default file error"},
        {1024, "MIXERR_INVALLINE"},
        {1026, "MIXERR_INVALVALUE"},
        {0, "MMSystem - Unspecified Error"},
        {32, "MMSystem - Unspecified Error"},
        {22, "MMSystem - Unspecified Error"},
        {273, "MMSystem - Unspecified Error"},
        {0x88780096, "MMSystem - Unspecified Error"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.text, MultimediaErrorName(c.code)) << c.code;
}

TEST(SystemTextTest, TheSystemsTextFillsTheBufferWhenItFits) {
    char* whole = SystemText(ERROR_FILE_NOT_FOUND, nullptr);
    ASSERT_NE(nullptr, whole) << "Windows has a text for ERROR_FILE_NOT_FOUND";
    // strlen leaves the terminator out, so passing this length as the buffer size below is exactly
    // one byte too small.
    const DWORD length = static_cast<DWORD>(strlen(whole));

    char text[260];
    EXPECT_EQ(1, SystemTextInto(ERROR_FILE_NOT_FOUND, text, sizeof(text)));
    EXPECT_STREQ(whole, text);

    // Overwrites the text from the successful call, so the empty string checked below can only
    // come from the failing one.
    memset(text, 'x', sizeof(text));
    EXPECT_EQ(0, SystemTextInto(ERROR_FILE_NOT_FOUND, text, length)) << "one byte short of the terminator";
    EXPECT_STREQ("", text) << "a text that does not fit is not cut: the buffer is left empty";
    // Released only here because the comparison above still reads it.
    ReleaseSystemText(whole);
}

TEST(SystemTextTest, ACodeWithoutTextGivesNone) {
    const DWORD noSuchCode = 0x2000FFFF;  // customer bit: no system table holds it
    EXPECT_EQ(nullptr, SystemText(noSuchCode, nullptr));
    EXPECT_EQ(nullptr, SystemText(noSuchCode, "kernel32.dll"));
    // Starts with content so that the check for an empty string proves the failed look-up cleared
    // the buffer.
    char text[16] = "before";
    EXPECT_EQ(0, SystemTextInto(noSuchCode, text, sizeof(text)));
    EXPECT_STREQ("", text);
    ReleaseSystemText(nullptr);  // tolerated, as a failed look-up's result
}
