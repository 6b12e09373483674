// The report of one check: its lines and findings, each placed on its line
// of the file, formatted on the way out. Owns only what one CheckReport holds.
#include "check_report.h"

#include <windows.h>  // FormatMessageA

#include <stdarg.h>  // va_list
#include <stdio.h>   // vsnprintf, snprintf

#include "../text_encoding.h"  // FromAnsi

namespace panelhost {

namespace {

enum { LINE_SIZE = 1024 };  // bytes: a listing line, cut beyond
enum { FIRST_LINE = 1 };    // where a finding of what the file does not hold points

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

std::string SystemMessage(unsigned long code) {
    char text[512] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof(text), nullptr);
    std::string message = OneLine(FromAnsi(std::string(text, length < sizeof(text) ? length : 0)));
    while (!message.empty() && (message.back() == '|' || message.back() == ' ')) message.pop_back();
    return message;
}

void CheckReport::SetIni(const std::string& shown, const IniText& text) {
    ini_ = shown;
    text_ = text;
}

void CheckReport::Keep(const Finding& finding) {
    findings_.push_back(finding);
    ++(finding.error ? errors_ : warnings_);
}

// A key not written is found where its section is, to be added there; a
// section not written at the file's first line.
void CheckReport::Add(bool error, const std::string& section, const std::string& key, const std::string& what,
                      int sound) {
    int line = section.empty() ? 0 : text_.KeyLine(section, key);
    if (line == 0 && !section.empty()) line = text_.SectionLine(section);
    Keep({error, ini_, line > 0 ? line : FIRST_LINE, section, key, what, sound});
}

void CheckReport::AddAt(bool error, int line, const std::string& section, const std::string& key,
                        const std::string& what) {
    Keep({error, ini_, line, section, key, what, -1});
}

void CheckReport::AddMissingIni(const std::string& what) { Keep({true, ini_, 0, "", "", what, -1}); }

void CheckReport::AddModule(bool error, const std::string& module, const std::string& what) {
    Keep({error, module, 0, "", "", what, -1});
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
        text += f.file + (f.line > 0 ? ":" + std::to_string(f.line) : "") + (f.error ? ": error: " : ": warning: ");
        if (!f.section.empty()) text += "[" + f.section + "]" + (f.key.empty() ? ": " : " " + f.key + ": ");
        text += f.what + "\n";
    }
    char count[64];
    snprintf(count, sizeof(count), "%d error%s, %d warning%s\n", errors_, errors_ == 1 ? "" : "s", warnings_,
             warnings_ == 1 ? "" : "s");
    return text + count;
}

}  // namespace panelhost
