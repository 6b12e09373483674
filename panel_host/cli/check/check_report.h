// The report of one `panelhost check` as it is built: the listing's lines,
// then the findings, each with its severity, section, key and what to do,
// and the counts. A sound's findings know their sound, so that what the
// module showed when it loaded it stands beside the cause found first.
#pragma once

#include <string>
#include <vector>

namespace panelhost {

class CheckReport {
public:
    void Line(const char* format, ...);
    // One finding: "error   [Section] Key: what; what to do". sound: the
    // sound's index when it is about one sound's file, else -1.
    void Add(bool error, const std::string& section, const std::string& key, const std::string& what, int sound = -1);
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
        std::string section;
        std::string key;
        std::string what;
        int sound;
    };
    std::string lines_;
    std::vector<Finding> findings_;
    int errors_ = 0;
    int warnings_ = 0;
};

// A box's text on one line, as the report shows it.
std::string OneLine(const std::string& text);
// A system or DirectSound code as the report shows it: "0x88780032".
std::string CodeText(unsigned long code);

}  // namespace panelhost
