// The reading context's own steps: refusing a line, placing a step, reading
// a time and the numbers a line holds. Holds no state.
#include "scenario_parsing.h"

#include <math.h>    // llround, isfinite
#include <stdlib.h>  // strtod, strtoul

namespace panelhost {

bool ParseContext::Expected(const std::string& what) {
    error = name + ":" + std::to_string(line) + ": expected " + what;
    return false;
}

// The reference points into the steps vector, so it holds only until the next Add may move them.
Step& ParseContext::Add(StepKind kind) {
    Step step;
    step.line = line;
    step.frame = frame;
    step.kind = kind;
    scenario.steps.push_back(step);
    return scenario.steps.back();
}

// Both outputs stay untouched on failure. With frames of 0.05 s, "250ms" gives 0.25 seconds and
// frame 5; seconds keeps the time as written while the frame is rounded to the nearest.
bool ParseContext::ParseTime(const std::string& word, int* atFrame, double* seconds) const {
    double number = 0;
    // Tested before "s", since "250ms" ends in that too.
    bool ms = word.size() > 2 && word.compare(word.size() - 2, 2, "ms") == 0;
    bool s = !ms && word.size() > 1 && word.back() == 's';
    if (ms || s) {
        if (!ParseNumber(word.substr(0, word.size() - (ms ? 2 : 1)), &number) || number < 0) return false;
        *seconds = ms ? number / 1000.0 : number;
        *atFrame = static_cast<int>(llround(*seconds / scenario.FrameSeconds()));
        return true;
    }
    uint32_t frames = 0;
    // The cap keeps the cast to int in range.
    if (!ParseUnsigned(word, &frames) || frames > 100000000) return false;
    *atFrame = static_cast<int>(frames);
    *seconds = scenario.TimeOf(*atFrame);
    return true;
}

std::string Trim(const std::string& text) {
    size_t from = text.find_first_not_of(" \t\r\n");
    if (from == std::string::npos) return "";
    size_t to = text.find_last_not_of(" \t\r\n");
    return text.substr(from, to - from + 1);
}

bool ParseNumber(const std::string& word, double* value) {
    // strtod on an empty word would also stop at the terminator and pass as 0.
    if (word.empty()) return false;
    char* end = nullptr;
    *value = strtod(word.c_str(), &end);
    // Refuses trailing text such as "12x", and "1e999", which overflows to infinity; value is
    // written even then.
    return *end == 0 && isfinite(*value);
}

bool ParseUnsigned(const std::string& word, uint32_t* value) {
    if (word.empty() || word[0] == '-') return false;
    char* end = nullptr;
    // Base 0 picks the radix from the prefix: "010" is 8.
    unsigned long number = strtoul(word.c_str(), &end, 0);
    *value = static_cast<uint32_t>(number);
    return *end == 0;
}

}  // namespace panelhost
