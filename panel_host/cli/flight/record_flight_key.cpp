// The recording key a run gives the module: its two profile reads of
// section "Config" answered as the profile API would answer for an INI
// holding "RecordFlight=FILE". Owns FILE for the run.
#include "record_flight_key.h"

#include <string.h>  // memcpy, _stricmp, _strnicmp

#include <vector>

#include "../../gauge_host/panel_host.h"  // PatchImport

namespace panelhost {

namespace {

const char KEY[] = "RecordFlight";

std::string& RecordPath() {
    static std::string path;
    return path;
}

bool IsConfig(LPCSTR section) { return section != nullptr && _stricmp(section, "Config") == 0; }

// "RecordFlight=..." or "RecordFlight" alone, in any case, as a section's line.
bool IsKeyLine(const char* line) {
    size_t length = sizeof(KEY) - 1;
    return _strnicmp(line, KEY, length) == 0 && (line[length] == '=' || line[length] == 0);
}

// The section as the system gives it: strings "name=value", each ending in
// 0, read whole however long.
std::vector<char> WholeSection(LPCSTR section, LPCSTR file) {
    std::vector<char> text(4096);
    for (;;) {
        DWORD length = GetPrivateProfileSectionA(section, text.data(), static_cast<DWORD>(text.size()), file);
        if (length + 2 < text.size()) {
            text.resize(length);
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// What the profile API leaves of a list that does not fit: the strings cut
// at size - 2 characters and two zeros after them, and size - 2 returned.
DWORD WINAPI SectionWithKey(LPCSTR section, LPSTR out, DWORD size, LPCSTR file) {
    if (!IsConfig(section)) return GetPrivateProfileSectionA(section, out, size, file);
    std::vector<char> real = WholeSection(section, file);
    std::string lines;
    for (size_t at = 0; at < real.size();) {
        const char* line = real.data() + at;
        size_t length = strnlen(line, real.size() - at);
        if (!IsKeyLine(line)) lines.append(line, length).push_back('\0');
        at += length + 1;
    }
    lines += std::string(KEY) + "=" + RecordPath();
    lines.push_back('\0');
    if (size < 2) return 0;
    if (lines.size() + 1 <= size) {
        memcpy(out, lines.data(), lines.size());
        out[lines.size()] = 0;
        return static_cast<DWORD>(lines.size());
    }
    memcpy(out, lines.data(), size - 2);
    out[size - 2] = 0;
    out[size - 1] = 0;
    return size - 2;
}

// A value cut to size - 1 characters, as the profile API cuts one.
DWORD WINAPI StringWithKey(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size, LPCSTR file) {
    if (!IsConfig(section) || key == nullptr || _stricmp(key, KEY) != 0) {
        return GetPrivateProfileStringA(section, key, fallback, out, size, file);
    }
    if (size == 0) return 0;
    size_t length = RecordPath().size() < size - 1 ? RecordPath().size() : size - 1;
    memcpy(out, RecordPath().data(), length);
    out[length] = 0;
    return static_cast<DWORD>(length);
}

}  // namespace

bool AnswerRecordFlight(HMODULE module, const std::string& path) {
    RecordPath() = path;
    bool sections = PatchImport(module, "kernel32.dll", "GetPrivateProfileSectionA",
                                reinterpret_cast<void*>(SectionWithKey)) != nullptr;
    bool keys = PatchImport(module, "kernel32.dll", "GetPrivateProfileStringA",
                            reinterpret_cast<void*>(StringWithKey)) != nullptr;
    return sections || keys;
}

}  // namespace panelhost
