// `panelhost run --record FILE`: the module's reads of its configuration
// find "RecordFlight=FILE" in [Config], as if the INI held that line, so that
// the module records the flight just as it would in the simulator while the
// builder's INI stays as it is. Owns FILE while a run lasts.
#pragma once

#include <windows.h>

#include <string>

namespace panelhost {

// The longest "RecordFlight" value the module reads whole (a sound's key's).
enum { RECORD_FLIGHT_MAX_CHARS = 127 };

// Patches the module's GetPrivateProfileSectionA and GetPrivateProfileStringA:
// section "Config" of any file holds the key with `path` (its own line of
// that name left out), every other read is the system's. False when the
// module imports neither.
bool AnswerRecordFlight(HMODULE module, const std::string& path);

}  // namespace panelhost
