// Reading a scenario file: one setting or step a line, each placed on the
// timeline as it is read, so that every time is known before the run starts.
// A line that does not parse refuses the whole file with its line number.
// Each line goes to the part that reads its kind (scenario_parsing.h).
#include <windows.h>  // GetLastError

#include <string.h>  // strlen

#include <algorithm>  // std::count
#include <sstream>

#include "../text_encoding.h"  // TextAsUtf8
#include "../whole_files.h"    // ReadWholeFile, FullPath, SystemText
#include "scenario_parsing.h"

namespace panelhost {

namespace {

bool ParseLine(ParseContext* c, const std::string& raw) {
    std::string text = Trim(raw);
    if (text.empty() || text[0] == '#' || text[0] == ';') return true;
    c->words.clear();
    std::istringstream in(text);
    for (std::string w; in >> w;) c->words.push_back(w);
    const std::string word = c->words[0];
    c->rest = Trim(text.substr(word.size()));
    if (IsSetting(word)) return ParseSetting(c, word);
    c->timeline = true;
    std::vector<Step>& steps = c->scenario.steps;
    size_t before = steps.size();
    if (!ParseTimelineLine(c, text)) return false;
    for (size_t i = before; i < steps.size(); ++i) steps[i].text = text;
    return true;
}

// A recording that a crash (or a full disk) cut inside a line: its whole
// lines, and the number of the cut one.
std::string WholeLines(const std::string& text, int* cutLine) {
    *cutLine = 0;
    if (text.compare(0, strlen(RECORDING_MARK), RECORDING_MARK) != 0 || text.empty() || text.back() == '\n') return text;
    size_t end = text.rfind('\n');
    std::string whole = end == std::string::npos ? "" : text.substr(0, end + 1);
    *cutLine = static_cast<int>(std::count(whole.begin(), whole.end(), '\n')) + 1;
    return whole;
}

}  // namespace

bool ParseScenarioText(const std::string& text, const std::string& name, const std::string& folder,
                       Scenario* scenario, std::string* error) {
    scenario->file = name;
    scenario->folder = folder;
    ParseContext context{*scenario, name};
    // Notepad and other Windows editors begin a UTF-8 file with a byte-order mark.
    static const char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
    bool marked = text.compare(0, 3, BYTE_ORDER_MARK) == 0;
    std::istringstream in(WholeLines(marked ? text.substr(3) : text, &scenario->cutLine));
    std::string raw;
    while (std::getline(in, raw)) {
        ++context.line;
        if (!ParseLine(&context, raw)) {
            *error = context.error;
            return false;
        }
    }
    if (context.frame > scenario->endFrame) scenario->endFrame = context.frame;
    return true;
}

bool ParseScenarioFile(const std::string& path, Scenario* scenario, std::string* error) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) {
        DWORD why = GetLastError();
        *error = path + ": cannot open the scenario file: " + SystemText(why) + " (error " + std::to_string(why) + ")";
        return false;
    }
    // Files the scenario names are beside it, wherever the run starts from.
    std::string absolute = FullPath(path);
    size_t slash = absolute.find_last_of("\\/");
    std::string folder = slash == std::string::npos ? "" : absolute.substr(0, slash + 1);
    // Written in UTF-8 or, by an editor that saves "ANSI", in the ANSI code page: read as UTF-8 from here on.
    return ParseScenarioText(TextAsUtf8(bytes), path, folder, scenario, error);
}

}  // namespace panelhost
