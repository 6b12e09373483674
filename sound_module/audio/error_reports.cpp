// The audio layer's message boxes (device and file, sound action, load) and
// the one place that turns audio and multimedia codes into text.
// State: none beyond the message buffers of the call that shows a box.
#include "error_reports.h"

#include <stdio.h>  // snprintf

#include "../state/sound_table.h"
#include "../state/module_globals.h"

enum {
    DSOUND_FACILITY = 0x878,
    USER_DEFAULT_LANGUAGE = 0x400,
};

static const char DefaultCaption[] = "cGaugeSoundClass";
static const char NoSystemText[] = "No system text for this code";

struct MultimediaName {
    UINT code;
    const char* text;
};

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

const char* MultimediaErrorName(UINT code) {
    for (const MultimediaName& name : MultimediaNames) {
        if (name.code == code) return name.text;
    }
    return "MMSystem - Unspecified Error";
}

static UINT Facility(HRESULT code) { return (static_cast<UINT>(code) >> 16) & 0x1FFF; }

// The system's text for a code, from the named module's message table and
// then the system's, or from the system's alone; null when neither has one.
// Inserts are never expanded: there are no arguments to fill them with.
static char* SystemText(HRESULT code, const char* moduleName) {
    HMODULE module = moduleName ? GetModuleHandleA(moduleName) : nullptr;
    const DWORD common = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    char* text = nullptr;
    if (module != nullptr) {
        FormatMessageA(common | FORMAT_MESSAGE_FROM_HMODULE, module, static_cast<DWORD>(code), USER_DEFAULT_LANGUAGE,
                       reinterpret_cast<LPSTR>(&text), 0, nullptr);
    }
    if (text == nullptr) {
        FormatMessageA(common, nullptr, static_cast<DWORD>(code), USER_DEFAULT_LANGUAGE, reinterpret_cast<LPSTR>(&text),
                       0, nullptr);
    }
    return text;
}

static const char* ModuleTableFor(HRESULT code, const char* facilityZeroModule) {
    UINT facility = Facility(code);
    if (facility == 0) return facilityZeroModule;
    if (facility == DSOUND_FACILITY) return "dsound.dll";
    return nullptr;
}

static void ShowWarning(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_ICONWARNING | MB_OK);
}

// A message longer than its 512-byte buffer is cut at the buffer's end.
void ReportDeviceError(const wchar_t* fileName, HRESULT code, int location) {
    char name[TEXT_SIZE] = {};
    if (fileName != nullptr && WideCharToMultiByte(CP_ACP, 0, fileName, -1, name, TEXT_SIZE, nullptr, nullptr) == 0) {
        name[TEXT_SIZE - 1] = 0;  // too long: what fitted
    }

    char* systemText = SystemText(code, ModuleTableFor(code, "winmm.dll"));
    const char* text = systemText ? systemText : MultimediaErrorName(static_cast<UINT>(code));
    const char* format = Facility(code) == DSOUND_FACILITY
                             ? "DirectSound Error\n%s\nFull Error Code 0x%x\nLocation %d\nFile: %s"
                             : "Error Encountered\n%s\nFull Error Code 0x%x\nLocation %d\nFile %s";
    char message[MESSAGE_SIZE];
    snprintf(message, sizeof(message), format, text, static_cast<unsigned>(code), location, name);
    if (systemText != nullptr) LocalFree(systemText);

    ShowWarning(message, ModulePathCaption[0] != 0 ? ModulePathCaption : DefaultCaption);
}

static const cSoundEntry* CurrentEntry() {
    if (SoundTable == nullptr || currentIndex < 0 || currentIndex > SoundCount) return nullptr;
    return &SoundTable[currentIndex];
}

void ReportSoundError() {
    HRESULT code = LastSoundResult;
    const cSoundEntry* entry = CurrentEntry();
    char* systemText = SystemText(code, ModuleTableFor(code, "mmdevapi.dll"));
    const char* format =
        Facility(code) == DSOUND_FACILITY
            ? "DirectSound Error\nFacility %d\nError ID %d\n%s\nFull Error Code 0x%x\n\nSound %s\nAction %d"
            : "Error Encountered\nFacility %d\nError ID %d\n%s\nFull Error Code 0x%x\n\nSound %s\nAction %d";
    char message[MESSAGE_SIZE];
    snprintf(message, sizeof(message), format, static_cast<int>(Facility(code)), static_cast<int>(code & 0xFFFF),
             systemText ? systemText : NoSystemText, static_cast<unsigned>(code), entry ? DetailsOf(*entry).fileName : "",
             entry ? entry->action : 0);
    if (systemText != nullptr) LocalFree(systemText);

    ShowWarning(message, ModulePath);
}

void ReportLoadFailure(const char* fileName) {
    char message[MESSAGE_SIZE];
    snprintf(message, sizeof(message), "LSF - Load Sound File Failed\n%s", fileName ? fileName : "");
    ShowWarning(message, ModulePath);
}
