// The audio layer's message boxes: device and file, sound action, load; the
// codes' texts come from state/system_text, the one place that makes them.
// State: none beyond the message buffers of the call that shows a box.
#include "error_reports.h"

#include <stdio.h>  // snprintf

#include "../state/sound_table.h"
#include "../state/module_globals.h"
#include "../state/system_text.h"

// Turns a failure into a modal warning box, so the calling thread waits until the user closes it.
// The two reports with a code choose a message module by the code's facility, ask SystemText for
// the text, format it into a local buffer and release the text before the box opens.
// ReportSoundError takes its input from LastSoundResult and currentIndex, which must be set before
// the call.
enum { DSOUND_FACILITY = 0x878 };

static const char DefaultCaption[] = "cGaugeSoundClass";
static const char NoSystemText[] = "No system text for this code";

// The unsigned cast keeps sign bits out of the shift, and the mask drops the severity bits:
// 0x88780078 gives 0x8878, then 0x878, the DirectSound facility.
static UINT Facility(HRESULT code) { return (static_cast<UINT>(code) >> 16) & 0x1FFF; }

// Facility 0 covers plain small error numbers, whose meaning depends on the API that returned
// them, so the caller names the module for these.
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

    char* systemText = SystemText(static_cast<DWORD>(code), ModuleTableFor(code, "winmm.dll"));
    // Without a system text the code is looked up as a multimedia error; only systemText, not this
    // fallback, is released below.
    const char* text = systemText ? systemText : MultimediaErrorName(static_cast<UINT>(code));
    const char* format = Facility(code) == DSOUND_FACILITY
                             ? "DirectSound Error\n%s\nFull Error Code 0x%x\nLocation %d\nFile: %s"
                             : "Error Encountered\n%s\nFull Error Code 0x%x\nLocation %d\nFile %s";
    char message[MESSAGE_SIZE];
    snprintf(message, sizeof(message), format, text, static_cast<unsigned>(code), location, name);
    // The text may be what the message was built from, so it is released only after snprintf has
    // copied it.
    ReleaseSystemText(systemText);

    ShowWarning(message, ModulePathCaption[0] != 0 ? ModulePathCaption : DefaultCaption);
}

static const cSoundEntry* CurrentEntry() {
    if (SoundTable == nullptr || currentIndex < 0 || currentIndex > SoundCount) return nullptr;
    return &SoundTable[currentIndex];
}

void ReportSoundError() {
    // Copied first, so every part of the message describes the same code even if the global
    // changes meanwhile.
    HRESULT code = LastSoundResult;
    const cSoundEntry* entry = CurrentEntry();
    char* systemText = SystemText(static_cast<DWORD>(code), ModuleTableFor(code, "mmdevapi.dll"));
    const char* format =
        Facility(code) == DSOUND_FACILITY
            ? "DirectSound Error\nFacility %d\nError ID %d\n%s\nFull Error Code 0x%x\n\nSound %s\nAction %d"
            : "Error Encountered\nFacility %d\nError ID %d\n%s\nFull Error Code 0x%x\n\nSound %s\nAction %d";
    char message[MESSAGE_SIZE];
    // The low 16 bits are the error number within the facility: 0x88780078 shows facility 2168 and
    // error 120. Without a current entry the sound name is empty and the action 0.
    snprintf(message, sizeof(message), format, static_cast<int>(Facility(code)), static_cast<int>(code & 0xFFFF),
             systemText ? systemText : NoSystemText, static_cast<unsigned>(code), entry ? DetailsOf(*entry).fileName : "",
             entry ? entry->action : 0);
    ReleaseSystemText(systemText);

    ShowWarning(message, ModulePath);
}

void ReportLoadFailure(const char* fileName) {
    char message[MESSAGE_SIZE];
    snprintf(message, sizeof(message), "LSF - Load Sound File Failed\n%s", fileName ? fileName : "");
    ShowWarning(message, ModulePath);
}
