// The report of one check: its lines and findings, formatted on the way out.
// Owns only what one CheckReport holds.
#include "check_report.h"

#include <stdarg.h>  // va_list
#include <stdio.h>   // vsnprintf, snprintf

namespace panelhost {

namespace {

enum { LINE_SIZE = 1024 };  // bytes: a listing line, cut beyond

const char SOUNDS_SECTION[] = "Sounds";

std::string Quoted(const std::vector<std::string>& boxes) {
    std::string text;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (i > 0) text += i + 1 == boxes.size() ? " and " : ", ";
        text += "\"" + OneLine(boxes[i]) + "\"";
    }
    return text;
}

}  // namespace

// A system message ends its line with "\r\n": the pair is one line end.
std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c != '\r') line += c == '\n' ? '|' : c;
    }
    return line;
}

std::string CodeText(unsigned long code) {
    char text[16];
    snprintf(text, sizeof(text), "0x%lX", code);
    return text;
}

void CheckReport::Line(const char* format, ...) {
    char line[LINE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    lines_ += line;
    lines_ += "\n";
}

void CheckReport::Add(bool error, const std::string& section, const std::string& key, const std::string& what,
                      int sound) {
    findings_.push_back({error, section, key, what, sound});
    ++(error ? errors_ : warnings_);
}

void CheckReport::AddBoxes(int sound, const std::string& key, const std::vector<std::string>& boxes) {
    if (boxes.empty()) return;
    for (Finding& finding : findings_) {
        if (finding.error && finding.sound == sound && finding.section == SOUNDS_SECTION) {
            finding.what += " (the module shows " + Quoted(boxes) + ")";
            return;
        }
    }
    Add(true, SOUNDS_SECTION, key, "the module shows " + Quoted(boxes), sound);
}

std::string CheckReport::Text() const {
    std::string text = lines_;
    for (const Finding& f : findings_) {
        text += f.error ? "error   [" : "warning [";
        text += f.section + "] " + f.key + ": " + f.what + "\n";
    }
    char count[64];
    snprintf(count, sizeof(count), "%d error%s, %d warning%s\n", errors_, errors_ == 1 ? "" : "s", warnings_,
             warnings_ == 1 ? "" : "s");
    return text + count;
}

}  // namespace panelhost
