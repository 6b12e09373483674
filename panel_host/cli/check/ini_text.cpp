// Reading a configuration file's lines as the profile API does: a line
// that starts with `[` opens a section named up to its last `]`, a comment
// line (`;`, `#`) is nothing, any other line is a key named up to its `=`.
// Holds no state.
#include "ini_text.h"

#include <windows.h>

#include <string.h>  // _stricmp

#include "../whole_files.h"  // ReadWholeFile

namespace panelhost {

namespace {

const char WHITESPACE[] = " \t\r";

std::string Trimmed(const std::string& text) {
    size_t from = text.find_first_not_of(WHITESPACE);
    if (from == std::string::npos) return "";
    return text.substr(from, text.find_last_not_of(WHITESPACE) - from + 1);
}

bool Same(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

const IniSection* FirstSection(const IniText& text, const std::string& name) {
    for (const IniSection& section : text.sections) {
        if (Same(section.name, Trimmed(name))) return &section;
    }
    return nullptr;
}

// A UTF-16 file (as Notepad may save it) made narrow; the profile API reads it too.
std::string Narrow(const std::string& bytes) {
    std::wstring wide(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(size > 0 ? size : 0, '\0');
    if (size > 0) WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), &narrow[0], size, nullptr, nullptr);
    return narrow;
}

void AddKey(IniSection* section, const std::string& name, int line) {
    IniKey key;
    key.name = name;
    key.line = line;
    for (const IniKey& before : section->keys) key.first = key.first && !Same(before.name, name);
    section->keys.push_back(key);
}

}  // namespace

int IniText::SectionLine(const std::string& section) const {
    const IniSection* found = FirstSection(*this, section);
    return found != nullptr ? found->line : 0;
}

int IniText::KeyLine(const std::string& section, const std::string& key) const {
    const IniSection* found = FirstSection(*this, section);
    if (found == nullptr) return 0;
    for (const IniKey& written : found->keys) {
        if (Same(written.name, Trimmed(key))) return written.line;
    }
    return 0;
}

IniText IniTextOf(const std::string& text) {
    IniText ini;
    size_t at = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        ++ini.lines;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        size_t close = line.rfind(']');
        if (line[0] == '[' && close != std::string::npos) {
            IniSection section;
            section.name = Trimmed(line.substr(1, close - 1));
            section.line = ini.lines;
            section.first = FirstSection(ini, section.name) == nullptr;
            ini.sections.push_back(section);
            continue;
        }
        // A key before any section belongs to none the module reads.
        if (ini.sections.empty()) ini.sections.push_back(IniSection());
        AddKey(&ini.sections.back(), Trimmed(line.substr(0, line.find('='))), ini.lines);
    }
    return ini;
}

IniText ReadIniText(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return IniText();
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) return IniTextOf(Narrow(bytes.substr(2)));
    return IniTextOf(bytes);
}

}  // namespace panelhost
