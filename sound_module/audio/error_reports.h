// The audio layer's message boxes: the device and file box, the sound action
// box and the load box (their codes' texts: state/system_text.h).
#pragma once

#include <windows.h>

void ReportDeviceError(const wchar_t* fileName, HRESULT code, int location);
void ReportSoundError();  // LastSoundResult, entry at currentIndex
void ReportLoadFailure(const char* fileName);
