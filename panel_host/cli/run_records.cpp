// What is read from the run's records: an unmet expectation's failure text
// and a flight's counts and outcome. Holds no state.
#include "run_records.h"

#include <stdio.h>  // snprintf

namespace panelhost {

std::string FailureText(const ExpectationResult& result) {
    std::string text = result.file + ":" + std::to_string(result.line) + ": " + result.text + ": " + result.found;
    if (!result.moment) return text;
    char when[64];
    snprintf(when, sizeof(when), " (at %.2f s, frame %d)", result.atSeconds, result.frame);
    return text + when;
}

size_t MetCount(const Replay& replay) {
    size_t met = 0;
    for (const ExpectationResult& result : replay.expectations) met += result.met ? 1 : 0;
    return met;
}

size_t UnmetCount(const Replay& replay) { return replay.expectations.size() - MetCount(replay); }

bool Passed(const Replay& replay) { return UnmetCount(replay) == 0 && replay.problems.empty(); }

std::vector<std::string> FailureTexts(const Replay& replay) {
    std::vector<std::string> texts;
    for (const ExpectationResult& result : replay.expectations) {
        if (!result.met) texts.push_back(FailureText(result));
    }
    texts.insert(texts.end(), replay.problems.begin(), replay.problems.end());
    return texts;
}

}  // namespace panelhost
