// What is read from the run's records: an unmet expectation's failure text,
// a warning's text and a flight's counts and outcome. Holds no state.
#include "run_records.h"

#include <math.h>   // fabs
#include <stdio.h>  // snprintf

namespace panelhost {

// A finite number printed with four decimals holds a point, so stripping zeros stops there at the
// latest: 10 becomes "10.0000", then "10.", then "10", its own zero kept.
std::string SecondsText(double seconds) {
    char text[48];
    snprintf(text, sizeof(text), "%.4f", seconds);
    std::string written = text;
    while (written.back() == '0') written.pop_back();
    if (written.back() == '.') written.pop_back();
    return written;
}

std::string FailureText(const ExpectationResult& result) {
    std::string text = result.file + ":" + std::to_string(result.line) + ": " + result.text + ": " + result.found;
    if (!result.moment) return text;
    char when[64];
    // The bracket stays open here and is closed on the return, so that the written time can go
    // inside it.
    snprintf(when, sizeof(when), " (at %.2f s, frame %d", result.atSeconds, result.frame);
    // A written time between frames is done at the first frame after it: say both.
    std::string written;
    // Both times are floating point, so a difference within a microsecond counts as none. Written
    // 0.1 s and judged at 0.11 s, frame 2, gives "(at 0.11 s, frame 2, the first frame at or after
    // 0.1 s)".
    if (fabs(result.atSeconds - result.writtenSeconds) > 1e-6) {
        written = ", the first frame at or after " + SecondsText(result.writtenSeconds) + " s";
    }
    return text + when + written + ")";
}

std::string WarningText(const RunWarning& warning) {
    std::string text = warning.file + ":" + std::to_string(warning.line) + ": warning: " + warning.text;
    if (warning.alsoLines.empty()) return text;
    text += warning.alsoLines.size() == 1 ? " (also line " : " (also lines ";
    for (size_t i = 0; i < warning.alsoLines.size(); ++i) text += (i ? ", " : "") + std::to_string(warning.alsoLines[i]);
    return text + ")";
}

size_t MetCount(const Replay& replay) {
    size_t met = 0;
    for (const ExpectationResult& result : replay.expectations) met += result.met ? 1 : 0;
    return met;
}

size_t UnmetCount(const Replay& replay) { return replay.expectations.size() - MetCount(replay); }

// A flight without expectations has none unmet and can pass; a problem fails it whatever was met.
bool Passed(const Replay& replay, bool strict) {
    return UnmetCount(replay) == 0 && replay.problems.empty() && (!strict || replay.warnings.empty());
}

// `met` is printed on both sides of "of", so the text holds only where nothing is unmet.
std::string FailedByWarningsText(size_t met, size_t warnings) {
    char text[96];
    snprintf(text, sizeof(text), "met %zu of %zu, failed by %zu warning%s (--strict)", met, met, warnings,
             warnings == 1 ? "" : "s");
    return text;
}

// Warnings are not listed: a flight that fails by strict alone gets an empty list.
std::vector<std::string> FailureTexts(const Replay& replay) {
    std::vector<std::string> texts;
    for (const ExpectationResult& result : replay.expectations) {
        if (!result.met) texts.push_back(FailureText(result));
    }
    texts.insert(texts.end(), replay.problems.begin(), replay.problems.end());
    return texts;
}

}  // namespace panelhost
