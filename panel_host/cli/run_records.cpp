// What is read from the run's records: an unmet expectation's failure text,
// a warning's text and a flight's counts and outcome. Holds no state.
#include "run_records.h"

#include <math.h>   // fabs
#include <stdio.h>  // snprintf

namespace panelhost {

std::string FailureText(const ExpectationResult& result) {
    std::string text = result.file + ":" + std::to_string(result.line) + ": " + result.text + ": " + result.found;
    if (!result.moment) return text;
    char when[128];
    int length = snprintf(when, sizeof(when), " (at %.2f s, frame %d", result.atSeconds, result.frame);
    // A written time between frames is done at the first frame after it: say both.
    if (fabs(result.atSeconds - result.writtenSeconds) > 1e-6 && length > 0 && length < static_cast<int>(sizeof(when))) {
        snprintf(when + length, sizeof(when) - length, ", the first frame at or after %.4g s", result.writtenSeconds);
    }
    return text + when + ")";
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

bool Passed(const Replay& replay, bool strict) {
    return UnmetCount(replay) == 0 && replay.problems.empty() && (!strict || replay.warnings.empty());
}

std::vector<std::string> FailureTexts(const Replay& replay) {
    std::vector<std::string> texts;
    for (const ExpectationResult& result : replay.expectations) {
        if (!result.met) texts.push_back(FailureText(result));
    }
    texts.insert(texts.end(), replay.problems.begin(), replay.problems.end());
    return texts;
}

}  // namespace panelhost
