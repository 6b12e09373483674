// A configuration file's own text, read line by line as the profile API
// reads it, for what the API does not say: the line each section and key
// stands on, and every section and key written, read by the module or not.
// Names match as the API matches them: in any letter case, whitespace
// around them trimmed, the first of two alike the one read. State: none.
#pragma once

#include <string>
#include <vector>

namespace panelhost {

struct IniKey {
    std::string name;  // trimmed, as written
    int line = 0;
    bool first = true;  // no key of the same name before it in its section
};

struct IniSection {
    std::string name;  // between the brackets, trimmed, as written
    int line = 0;
    bool first = true;  // no section of the same name before it
    std::vector<IniKey> keys;
};

struct IniText {
    std::vector<IniSection> sections;  // in the file's order
    int lines = 0;

    // The line of the first section of that name; 0: none.
    int SectionLine(const std::string& section) const;
    // The line of the key in the first section of that name (the one read);
    // 0: not written there.
    int KeyLine(const std::string& section, const std::string& key) const;
};

// The text of the file at `path` (a UTF-8 or UTF-16 byte-order mark is
// skipped, UTF-16 made narrow); empty when it cannot be read.
IniText ReadIniText(const std::string& path);
// The same of text at hand.
IniText IniTextOf(const std::string& text);

}  // namespace panelhost
