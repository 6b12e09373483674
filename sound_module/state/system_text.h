// The one place that turns system and multimedia codes into text: the
// system's message tables (FormatMessage) and the fixed multimedia names.
// State: none; a text from SystemText is the caller's until it is released.
#pragma once

#include <windows.h>

// The system's text for a code, from the named module's message table and
// then the system's (moduleName null: the system's alone); null when neither
// has one. Inserts are never expanded. Release it with ReleaseSystemText.
char* SystemText(DWORD code, const char* moduleName);
void ReleaseSystemText(char* text);

// The system's text for a code into a buffer of sizeBytes; a text that does
// not fit, or none, leaves the buffer empty. Returns 0 then, else 1.
int SystemTextInto(DWORD code, char* text, DWORD sizeBytes);

// The fixed multimedia (MMSYSERR, WAVERR, MMIOERR ...) names; a default for
// any other code.
const char* MultimediaErrorName(UINT code);
