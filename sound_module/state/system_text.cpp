// The one place that turns system and multimedia codes into text: the
// system's message tables (FormatMessage) and the fixed multimedia names.
// State: none.
#include "system_text.h"

// Turns a numeric code into readable text, either through the system's FormatMessage tables or
// through a fixed table of multimedia names. SystemText and SystemTextInto share one set of flags
// and differ in who owns the memory: the first returns a block that must go back through
// ReleaseSystemText, the second fills the caller's buffer. MultimediaErrorName never calls the
// system and returns a pointer to a constant string, which must not be released.
enum { USER_DEFAULT_LANGUAGE = 0x400 };  // MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)

// No argument array is passed to FormatMessage here, so a message holding an insert such as %1 has
// to be returned with the insert left as it stands.
static const DWORD SystemTextFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

char* SystemText(DWORD code, const char* moduleName) {
    // GetModuleHandleA neither loads the module nor adds a reference to it. A name that is not
    // loaded in the process gives null, and the lookup then goes straight to the system's table.
    HMODULE module = moduleName ? GetModuleHandleA(moduleName) : nullptr;
    // With ALLOCATE_BUFFER, FormatMessage takes the address of a pointer where it otherwise takes
    // a buffer, hence the casts of &text below. The size of 0 then means no minimum allocation.
    const DWORD flags = SystemTextFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    char* text = nullptr;
    if (module != nullptr) {
        FormatMessageA(flags | FORMAT_MESSAGE_FROM_HMODULE, module, code, USER_DEFAULT_LANGUAGE,
                       reinterpret_cast<LPSTR>(&text), 0, nullptr);
    }
    // Still null when there was no module to search or when that search failed, because a failed
    // call allocates nothing.
    if (text == nullptr) {
        FormatMessageA(flags, nullptr, code, USER_DEFAULT_LANGUAGE, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    }
    return text;
}

void ReleaseSystemText(char* text) {
    // FormatMessage allocates with LocalAlloc, so LocalFree is the matching release; delete or
    // free would corrupt the heap.
    if (text != nullptr) LocalFree(text);
}

int SystemTextInto(DWORD code, char* text, DWORD sizeBytes) {
    // Also protects the write to text[0] on failure, which needs at least one byte.
    if (text == nullptr || sizeBytes == 0) return 0;
    DWORD length = FormatMessageA(SystemTextFlags, nullptr, code, USER_DEFAULT_LANGUAGE, text, sizeBytes, nullptr);
    if (length != 0) return 1;
    // A failed call promises nothing about the buffer's contents, so it is ended here and the
    // caller can print it either way.
    text[0] = 0;
    return 0;
}

// [SECTION] Multimedia names -------------------------------------------------------

struct MultimediaName {
    UINT code;
    const char* text;
};

// The codes have gaps, for instance from 21 to 33, so a code cannot serve as an index. The search
// compares codes and does not depend on their order.
static const MultimediaName MultimediaNames[] = {
    {1, "MMSYSERR_ERROR: unspecified error"},
    {2, "MMSYSERR_BADDEVICEID: device ID out of range"},
    {3, "MMSYSERR_NOTENABLED: driver failed enable"},
    {4, "MMSYSERR_ALLOCATED: device already allocated"},
    {5, "MMSYSERR_INVALHANDLE: device handle is invalid"},
    {6, "MMSYSERR_NODRIVER: no device driver present"},
    {7, "MMSYSERR_NOMEM: memory allocation error"},
    {8, "MMSYSERR_NOTSUPPORTED: function isn't supported"},
    {9, "MMSYSERR_BADERRNUM: error value out of range"},
    {10, "MMSYSERR_INVALFLAG: invalid flag passed"},
    {11, "MMSYSERR_INVALPARAM: invalid parameter passed"},
    {12, "MMSYSERR_HANDLEBUSY: handle being used simultaneously on another thread eg callback"},
    {13, "MMSYSERR_INVALIDALIAS: specified alias not found"},
    {14, "MMSYSERR_INVALIDALIAS: bad registry database"},
    {15, "MMSYSERR_KEYNOTFOUND: registry key not found"},
    {16, "MMSYSERR_READERROR: registry read error"},
    {17, "MMSYSERR_WRITEERROR: registry write error"},
    {18, "MMSYSERR_DELETEERROR: registry delete error"},
    {19, "MMSYSERR_VALNOTFOUND: registry value not found"},
    {20, "MMSYSERR_NODRIVERCB: driver does not call DriverCallback"},
    {21, "MMSYSERR_MOREDATA: more data to be returned"},
    {33, "WAVERR_STILLPLAYING: still something playing"},
    {34, "WAVERR_UNPREPARED: header not prepared"},
    {35, "WAVERR_SYNC: device is synchronous"},
    {64, "MIDIERR_UNPREPARED: header not prepared"},
    {65, "MIDIERR_STILLPLAYING: still something playing"},
    {66, "MIDIERR_NOMAP: no configured instruments"},
    {67, "MIDIERR_NOTREADY: hardware is still busy"},
    {68, "MIDIERR_NODEVICE: port no longer connected"},
    {69, "MIDIERR_INVALIDSETUP: invalid MIF"},
    {70, "MIDIERR_BADOPENMODE: operation unsupported w/ open mode"},
    {71, "MIDIERR_DONT_CONTINUE: thru device 'eating' a message"},
    {97, "TIMERR_NOCANDO: request not completed"},
    {129, "TIMERR_STRUCT: time struct size"},
    {165, "JOYERR_PARMS: bad parameters"},
    {166, "JOYERR_NOCANDO: request not completed"},
    {167, "JOYERR_UNPLUGGED: joystick is unplugged"},
    {257, "MMIOERR_FILENOTFOUND: file not found"},
    {258, "MMIOERR_OUTOFMEMORY: out of memory"},
    {259, "MMIOERR_CANNOTOPEN: cannot open"},
    {260, "MMIOERR_CANNOTCLOSE: cannot close"},
    {261, "MMIOERR_CANNOTREAD: cannot read"},
    {262, "MMIOERR_CANNOTWRITE: cannot write"},
    {263, "MMIOERR_CANNOTSEEK: cannot seek"},
    {264, "MMIOERR_CANNOTEXPAND: cannot expand file"},
    {265, "MMIOERR_CHUNKNOTFOUND: chunk not found"},
    {266, "MMIOERR_UNBUFFERED"},
    {267, "MMIOERR_PATHNOTFOUND: path incorrect"},
    {268, "MMIOERR_ACCESSDENIED: file was protected"},
    {269, "MMIOERR_SHARINGVIOLATION: file in use"},
    {270, "MMIOERR_NETWORKERROR: network not responding"},
    {271, "MMIOERR_TOOMANYOPENFILES: no more file handles"},
    {272, "MMIOERR_INVALIDFILE: default file error"},
    {1024, "MIXERR_INVALLINE"},
    {1025, "MIXERR_INVALCONTROL"},
    {1026, "MIXERR_INVALVALUE"},
};

// Code 0 has no entry and therefore also gets the default text, so a caller should test for
// success before asking for a name.
const char* MultimediaErrorName(UINT code) {
    for (const MultimediaName& name : MultimediaNames) {
        if (name.code == code) return name.text;
    }
    return "MMSystem - Unspecified Error";
}
