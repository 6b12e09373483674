// The report of one `panelhost check` as it is built: the listing's lines,
// then the findings, each with the file and line it is about, its severity,
// section, key and what to do, and the counts. A sound's findings know their
// sound, so that what the module showed when it loaded it stands beside the
// cause found first.
#pragma once

#include <string>
#include <vector>

#include "ini_text.h"

namespace panelhost {

class CheckReport {
public:
    // The configuration as the builder named it, and its text, which gives
    // each finding about it its line.
    void SetIni(const std::string& shown, const IniText& text);
    void Line(const char* format, ...);
    // One finding about the configuration: "sound.ini:14: error: [Section]
    // Key: what; what to do", on the key's line, else its section's, else
    // the file's first. An empty section: the file as a whole. sound: the
    // sound's index when it is about one sound's file, else -1.
    void Add(bool error, const std::string& section, const std::string& key, const std::string& what, int sound = -1);
    // The same on a line of its own (a key written a second time).
    void AddAt(bool error, int line, const std::string& section, const std::string& key, const std::string& what);
    // One finding about the configuration file itself when it is not there: no line.
    void AddMissingIni(const std::string& what);
    // One finding about the module: "MODULE: error: what".
    void AddModule(bool error, const std::string& module, const std::string& what);
    // The boxes the module showed loading a sound: beside the sound's first
    // error about its file, or, when nothing was found before, an error of
    // their own.
    void AddBoxes(int sound, const std::string& key, const std::vector<std::string>& boxes);

    int Errors() const { return errors_; }
    int Warnings() const { return warnings_; }
    // The listing, the findings one a line, and the closing count.
    std::string Text() const;

private:
    struct Finding {
        bool error;
        std::string file;
        int line;  // 0: the file as a whole, no line
        std::string section;
        std::string key;
        std::string what;
        int sound;
    };
    void Keep(const Finding& finding);
    std::string ini_;
    IniText text_;
    std::string lines_;
    std::vector<Finding> findings_;
    int errors_ = 0;
    int warnings_ = 0;
};

// A box's text on one line, as the report shows it.
std::string OneLine(const std::string& text);
// A system or DirectSound code as the report shows it: "0x88780032".
std::string CodeText(unsigned long code);
// Windows' own words for a system error code, on one line; empty: it has none.
std::string SystemMessage(unsigned long code);

}  // namespace panelhost
