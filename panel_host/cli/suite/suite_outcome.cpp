// Reading a finished run: run.json's expectations, problems and warnings; a
// run that left none is one that did not read or could not start, said in
// the last lines it printed. Holds no state.
#include "suite_outcome.h"

#include <stdio.h>

#include <vector>

#include "../run_records.h"  // FailedByWarningsText
#include "../whole_files.h"

namespace panelhost {

namespace {

// Turns the files a run left in its out folder, together with its exit code, into one outcome: a
// verdict, counts, failures and warnings. ReadOutcome loads the files and decides the verdict;
// ReadVerdicts fills the lists that decision rests on, naming places through Where. The functions
// that word an outcome read its fields alone, and VerdictWord and CountsText both ask
// FailedByWarnings, so a run's word and its counts agree.
enum { WHY_LINES = 3 };  // of a run that left no run.json: its last lines say why

// Blank lines are dropped before the count is applied: with a count of 2, "a\r\n\r\nb\nc\n" gives
// "b; c". Text without a printed line gives an empty string, which ReadOutcome tests for.
std::string LastLines(const std::string& text, int count) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline ends at the text's end; start then passes the size and the
        // loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    std::string last;
    // Sizes are compared before subtracting, since the unsigned difference would wrap when there
    // are fewer lines than asked for.
    for (size_t i = lines.size() > static_cast<size_t>(count) ? lines.size() - count : 0; i < lines.size(); ++i) {
        last += (last.empty() ? "" : "; ") + lines[i];
    }
    return last;
}

// FILE:LINE with the scenario's name as the suite shows it; a line of
// another file (a baseline's) with that file's name beside the scenario.
std::string Where(const SuiteScenario& scenario, const JsonValue& run, const JsonValue& entry) {
    std::string file = scenario.name;
    const std::string& named = entry["file"].Text();
    // For scenario "lights/a.txt" and an entry naming "C:\\base\\b.txt", the scenario's folder and
    // the entry's last part give "lights/b.txt".
    if (!named.empty() && named != run["scenario"].Text()) {
        size_t folderEnd = scenario.name.find_last_of('/');
        size_t nameStart = named.find_last_of("\\/");
        file = (folderEnd == std::string::npos ? "" : scenario.name.substr(0, folderEnd + 1)) +
               (nameStart == std::string::npos ? named : named.substr(nameStart + 1));
    }
    int line = static_cast<int>(entry["line"].Num());
    return line > 0 ? file + ":" + std::to_string(line) : file;
}

void ReadVerdicts(const SuiteScenario& scenario, const JsonValue& run, SuiteOutcome* outcome) {
    for (const JsonValue& expectation : run["expectations"].items) {
        if (expectation["met"].True()) {
            ++outcome->met;
            const std::string& found = expectation["found"].Text();
            outcome->metFound.push_back(Where(scenario, run, expectation) + ": " + expectation["text"].Text() + ": met" +
                                        (found.empty() ? "" : ": " + found));
            continue;
        }
        ++outcome->unmet;
        outcome->failures.push_back({Where(scenario, run, expectation), expectation["text"].Text(),
                                     expectation["found"].Text()});
    }
    // A problem is a failure but not an unmet expectation, so a run can show every expectation met
    // and still get the verdict Unmet.
    for (const JsonValue& problem : run["problems"].items) outcome->failures.push_back({scenario.name, "", problem.Text()});
    for (const JsonValue& warning : run["warnings"].items) {
        outcome->warnings.push_back(Where(scenario, run, warning) + ": warning: " + warning["text"].Text());
    }
}

}  // namespace

SuiteOutcome ReadOutcome(const SuiteScenario& scenario, int exitCode, bool strict, JsonValue* runJson) {
    SuiteOutcome outcome;
    outcome.exitCode = exitCode;
    ReadWholeFile(JoinPath(scenario.outFolder, "output.txt"), &outcome.output);
    outcome.report = FileThere(JoinPath(scenario.outFolder, "report.html"));
    std::string json;
    ReadWholeFile(JoinPath(scenario.outFolder, "run.json"), &json);
    std::string error;
    // The read's result is not checked because a missing run.json and an empty one both leave json
    // empty and end here, as does one that does not parse.
    if (json.empty() || !ParseJson(json, runJson, &error)) {
        outcome.verdict = SuiteVerdict::Unread;
        outcome.why = LastLines(outcome.output, WHY_LINES);
        if (outcome.why.empty()) outcome.why = "its run left no run.json (exit " + std::to_string(exitCode) + ")";
        return outcome;
    }
    // Comes before the exit code is looked at, so an outcome made Unread by exit 2 still carries
    // its counts, failures and warnings.
    ReadVerdicts(scenario, *runJson, &outcome);
    // A run that flew but could not leave its files (exit 2) did not give the suite its verdicts whole.
    if (exitCode == 2) {
        outcome.verdict = SuiteVerdict::Unread;
        outcome.why = LastLines(outcome.output, 1);
        return outcome;
    }
    // The exit code counts by itself: a nonzero one fails the run even when run.json lists no
    // failure. Warnings count only under strict.
    bool failed = exitCode != 0 || !outcome.failures.empty() || (strict && !outcome.warnings.empty());
    outcome.verdict = failed ? SuiteVerdict::Unmet : SuiteVerdict::Met;
    return outcome;
}

bool FailedByWarnings(const SuiteOutcome& outcome) {
    return outcome.verdict == SuiteVerdict::Unmet && outcome.failures.empty() && !outcome.warnings.empty();
}

const char* VerdictWord(const SuiteOutcome& outcome) {
    if (outcome.verdict == SuiteVerdict::Met) return "met";
    if (outcome.verdict == SuiteVerdict::Unread) return "ERROR";
    return FailedByWarnings(outcome) ? "FAIL" : "UNMET";
}

std::string FailedByWarningsCount(size_t scenarios) {
    return scenarios == 0 ? "" : std::to_string(scenarios) + " failed by warnings (--strict), ";
}

std::string CountsText(const SuiteOutcome& outcome) {
    // Asked before the verdict, because an interrupted run is Unread too and would otherwise be
    // said not to read.
    if (outcome.notRun) return "not run";
    if (outcome.verdict == SuiteVerdict::Unread) return "does not read or run";
    if (FailedByWarnings(outcome)) return FailedByWarningsText(outcome.met, outcome.warnings.size());
    size_t warnings = outcome.warnings.size();
    std::string text = std::to_string(outcome.met) + " of " + std::to_string(outcome.met + outcome.unmet) + " met";
    return warnings == 0 ? text : text + ", " + std::to_string(warnings) + " warning" + (warnings == 1 ? "" : "s");
}

}  // namespace panelhost
