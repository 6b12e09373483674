// JUnit XML of a suite, as CI services and IDEs read it: testsuites, then a
// testsuite a folder in the order found. An unmet expectation is a failure,
// a scenario that does not read or run an error; what the met ones found and
// the warnings are its output; with --require-coverage, each INI's coverage
// is a testcase of the first folder that used it, failed when a sound of it
// was never played. Holds no state.
#include "suite_reports.h"

#include <stdio.h>
#include <time.h>

#include <algorithm>  // std::min

#include "../run_records.h"  // FailedByWarningsText
#include "../text_encoding.h"  // NextCodePoint, AppendUtf8, VisibleEscape
#include "../whole_files.h"
#include "suite_outcome.h"   // FailedByWarnings

namespace panelhost {

namespace {

// Turns the suite's summary into one XML string and writes it at the end. WriteJUnit lists the
// suite names in the order first met, then gathers each suite's entries, counts them and appends
// its uncovered sounds and its test cases. Counts are of scenarios, while the elements inside a
// test case are single findings, so the two can differ. MarkupEscaped is shared with the HTML page
// and guards both attributes and element text.
std::string Attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + MarkupEscaped(value) + "\"";
}

std::string Seconds(double seconds) {
    char text[32];
    snprintf(text, sizeof(text), "%.3f", seconds);
    return text;
}

// UTC, without a zone suffix. The preset value stays when the time cannot be converted, so the
// attribute still holds a well-formed date.
std::string Timestamp() {
    time_t now = time(nullptr);
    struct tm* utc = gmtime(&now);
    char text[32] = "1970-01-01T00:00:00";
    if (utc) strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", utc);
    return text;
}

struct Counts {
    size_t tests = 0, failures = 0, errors = 0;
    double seconds = 0;  // wall time, from the first run's start to the last one's end
};

// The runs fly several at once: a testsuite's time is the wall time its runs
// took together, not the sum of theirs, so that it never exceeds the whole
// suite's (the testsuites' time), and no testcase's exceeds its testsuite's.
Counts CountOf(const std::vector<const SuiteEntry*>& entries) {
    Counts counts;
    double firstMs = 0, lastMs = 0;
    for (const SuiteEntry* entry : entries) {
        const SuiteOutcome& outcome = entry->outcome;
        ++counts.tests;
        counts.failures += outcome.verdict == SuiteVerdict::Unmet ? 1 : 0;
        counts.errors += outcome.verdict == SuiteVerdict::Unread ? 1 : 0;
        if (outcome.startMs <= 0) continue;
        double endMs = outcome.startMs + outcome.seconds * 1000.0;
        firstMs = firstMs == 0 || outcome.startMs < firstMs ? outcome.startMs : firstMs;
        lastMs = endMs > lastMs ? endMs : lastMs;
    }
    counts.seconds = (lastMs - firstMs) / 1000.0;
    return counts;
}

// Dots take the place of slashes because JUnit readers group by dotted class names. Leading dots
// are removed: ../tests/audio becomes tests.audio. The current folder "." leaves nothing, and so
// is called scenarios.
std::string ClassName(const std::string& suiteName) {
    std::string name;
    for (char c : suiteName) name.push_back(c == '/' || c == '\\' ? '.' : c);
    while (!name.empty() && name[0] == '.') name.erase(0, 1);
    return name.empty() ? "scenarios" : name;
}

std::string TestCase(const SuiteEntry& entry) {
    const SuiteOutcome& outcome = entry.outcome;
    std::string xml = "    <testcase" + Attribute("name", entry.scenario.name) +
                      Attribute("classname", ClassName(entry.scenario.suiteName)) +
                      Attribute("file", entry.scenario.suiteName + "/" + entry.scenario.name) +
                      Attribute("time", Seconds(outcome.seconds)) + ">\n";
    if (outcome.verdict == SuiteVerdict::Unread) {
        xml += "      <error" + Attribute("message", outcome.why) + Attribute("type", outcome.notRun ? "not run" : "unread") + ">" +
               MarkupEscaped(outcome.why) + "</error>\n";
    }
    for (const SuiteFailure& failure : outcome.failures) {
        std::string message = failure.where + ": " + (failure.text.empty() ? "" : failure.text + ": ") + failure.found;
        xml += "      <failure" + Attribute("message", message) + Attribute("type", failure.text.empty() ? "problem" : "unmet") +
               ">" + MarkupEscaped(message) + "</failure>\n";
    }
    // --strict: a warning alone fails the scenario; say so where CI looks.
    if (FailedByWarnings(outcome)) {
        xml += "      <failure" + Attribute("message", FailedByWarningsText(outcome.met, outcome.warnings.size())) +
               Attribute("type", "warning") + ">" + MarkupEscaped(outcome.warnings.front()) + "</failure>\n";
    }
    // What each met expectation found (its margin), then the warnings.
    std::string text;
    for (const std::string& met : outcome.metFound) text += met + "\n";
    for (const std::string& warning : outcome.warnings) text += warning + "\n";
    if (!text.empty()) xml += "      <system-out>" + MarkupEscaped(text) + "</system-out>\n";
    return xml + "    </testcase>\n";
}

// --require-coverage: an INI's sounds, judged as one testcase in the
// testsuite of the first folder (in the suite's order) whose scenarios used it.
struct IniCoverage {
    std::string ini;
    size_t suite;                        // its place in the suite's order of folders
    std::vector<std::string> uncovered;  // "KEY (FILE)"
};

// The first of the folders, in the suite's order, whose scenarios used the
// sound (whichever run ended first); the last when none did.
size_t FirstSuite(const SuiteSoundCoverage& sound, const std::vector<std::string>& suites) {
    for (size_t i = 0; i < suites.size(); ++i) {
        for (const std::string& suite : sound.suites) {
            if (suite == suites[i]) return i;
        }
    }
    return suites.empty() ? 0 : suites.size() - 1;
}

std::vector<IniCoverage> CoverageCases(const SuiteSummary& summary, const std::vector<std::string>& suites) {
    std::vector<IniCoverage> cases;
    if (!summary.requireCoverage) return cases;
    for (const SuiteSoundCoverage& sound : summary.coverage) {
        IniCoverage* known = nullptr;
        for (IniCoverage& c : cases) known = c.ini == sound.ini ? &c : known;
        if (known == nullptr) {
            cases.push_back({sound.ini, suites.size(), {}});
            known = &cases.back();
        }
        known->suite = std::min(known->suite, FirstSuite(sound, suites));
        if (!sound.Played()) known->uncovered.push_back(sound.key + " (" + sound.file + ")");
    }
    return cases;
}

std::string CoverageCase(const IniCoverage& c, const std::string& suite) {
    std::string xml = "    <testcase" + Attribute("name", "coverage of " + c.ini) + Attribute("classname", ClassName(suite)) +
                      Attribute("file", c.ini) + Attribute("time", Seconds(0)) + ">\n";
    if (!c.uncovered.empty()) {
        std::string sounds;
        for (const std::string& sound : c.uncovered) sounds += (sounds.empty() ? "" : ", ") + sound;
        std::string message = c.ini + ": no scenario played " + std::to_string(c.uncovered.size()) + " sound" +
                              (c.uncovered.size() == 1 ? "" : "s") + " (--require-coverage): " + sounds;
        xml += "      <failure" + Attribute("message", message) + Attribute("type", "not covered") + ">" +
               MarkupEscaped(message) + "</failure>\n";
    }
    return xml + "    </testcase>\n";
}

std::string Properties(const SuiteSummary& summary, const std::string& suiteName) {
    std::string xml;
    if (!summary.shard.empty()) xml += "      <property" + Attribute("name", "shard") + Attribute("value", summary.shard) + "/>\n";
    for (const SuiteSoundCoverage& sound : summary.coverage) {
        bool here = false;
        for (const std::string& suite : sound.suites) here = here || suite == suiteName;
        if (!here || sound.Played()) continue;
        xml += "      <property" + Attribute("name", "not covered") + Attribute("value", CoverageName(sound)) + "/>\n";
    }
    return xml.empty() ? "" : "    <properties>\n" + xml + "    </properties>\n";
}

}  // namespace

std::string MarkupEscaped(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint32_t c = NextCodePoint(text, &at);
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if (c == '\'') out += "&apos;";
        else if (c == '\t' || c == '\n' || c == '\r') out.push_back(static_cast<char>(c));
        else if (IsControl(c)) out += VisibleEscape(c);
        else AppendUtf8(c == 0xFFFE || c == 0xFFFF ? REPLACEMENT_CHARACTER : c, &out);  // no character in XML
    }
    return out;
}

bool WriteJUnit(const std::string& path, const SuiteSummary& summary, std::string* error) {
    std::vector<std::string> suites;
    for (const SuiteEntry& entry : summary.entries) {
        bool known = false;
        for (const std::string& suite : suites) known = known || suite == entry.scenario.suiteName;
        if (!known) suites.push_back(entry.scenario.suiteName);
    }
    std::vector<const SuiteEntry*> all;
    for (const SuiteEntry& entry : summary.entries) all.push_back(&entry);
    Counts total = CountOf(all);
    std::vector<IniCoverage> coverage = CoverageCases(summary, suites);
    for (const IniCoverage& c : coverage) {
        ++total.tests;
        total.failures += c.uncovered.empty() ? 0 : 1;
    }
    std::string stamp = Timestamp();
    // A shard says so in its name and in each testsuite's properties: CI
    // services merge the shards' files, a testsuite a folder and shard.
    std::string name = summary.shard.empty() ? "panelhost test" : "panelhost test, shard " + summary.shard;
    double seconds = summary.seconds > total.seconds ? summary.seconds : total.seconds;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + Attribute("name", name) +
                      Attribute("tests", std::to_string(total.tests)) + Attribute("failures", std::to_string(total.failures)) +
                      Attribute("errors", std::to_string(total.errors)) + Attribute("time", Seconds(seconds)) + ">\n";
    for (size_t index = 0; index < suites.size(); ++index) {
        const std::string& suite = suites[index];
        std::vector<const SuiteEntry*> entries;
        for (const SuiteEntry& entry : summary.entries) {
            if (entry.scenario.suiteName == suite) entries.push_back(&entry);
        }
        Counts counts = CountOf(entries);
        std::string coverageCases;
        for (const IniCoverage& c : coverage) {
            if (c.suite != index) continue;
            ++counts.tests;
            counts.failures += c.uncovered.empty() ? 0 : 1;
            coverageCases += CoverageCase(c, suite);
        }
        xml += "  <testsuite" + Attribute("name", suite) + Attribute("tests", std::to_string(counts.tests)) +
               Attribute("failures", std::to_string(counts.failures)) + Attribute("errors", std::to_string(counts.errors)) +
               Attribute("skipped", "0") + Attribute("time", Seconds(counts.seconds)) + Attribute("timestamp", stamp) + ">\n";
        xml += Properties(summary, suite);
        for (const SuiteEntry* entry : entries) xml += TestCase(*entry);
        xml += coverageCases + "  </testsuite>\n";
    }
    xml += "</testsuites>\n";
    return WriteWholeFile(path, xml, error);
}

}  // namespace panelhost
