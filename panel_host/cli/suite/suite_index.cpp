// index.html of a suite's out folder: a row a scenario (green met, red
// unmet, grey did not read) linking the report.html its run left, its
// failures and warnings under it, then the coverage of each INI's sounds.
// A page of its own, no script. Holds no state.
#include "suite_reports.h"

#include <stdio.h>
#include <string.h>  // strchr

#include "../whole_files.h"
#include "suite_finding.h"  // ForwardSlashes
#include "suite_outcome.h"  // VerdictWord, FailedByWarnings

namespace panelhost {

namespace {

// The class names are shared with the code below: met, unmet and unread come from VerdictClass,
// yes and no from Cell and Commands, uncovered from CoverageTable. Renaming one on one side only
// leaves its cells unstyled, with no error to show it.
const char* const INDEX_STYLE =
    "body{font:14px/1.4 system-ui,sans-serif;margin:1.5em;color:#222}"
    "table{border-collapse:collapse;margin-bottom:1.5em}"
    "th,td{text-align:left;padding:.25em .7em;border-bottom:1px solid #ddd;vertical-align:top}"
    "tr.met td.verdict{color:#fff;background:#2a7d2e}tr.unmet td.verdict{color:#fff;background:#b3261e}"
    "tr.unread td.verdict{color:#fff;background:#666}td.num{text-align:right;white-space:nowrap}td.verdict{white-space:nowrap}"
    "ul{margin:.2em 0;padding-left:1.2em}li.warning{color:#8a5a00}"
    "td.no{color:#b3261e}td.yes{color:#2a7d2e}tr.uncovered td.sound{font-weight:bold;color:#b3261e}";

// The result goes into an unquoted class attribute in Row, so it must stay one word without
// spaces. A verdict that is neither Met nor Unmet gets the grey class.
const char* VerdictClass(SuiteVerdict verdict) {
    return verdict == SuiteVerdict::Met ? "met" : verdict == SuiteVerdict::Unmet ? "unmet" : "unread";
}
// The suite line's word, but for a scenario that did not read, said in full.
const char* IndexVerdictWord(const SuiteOutcome& outcome) {
    // Row tests notRun before it asks for this word, so a scenario that was not run shows NOT RUN
    // instead.
    return outcome.verdict == SuiteVerdict::Unread ? "DID NOT READ" : VerdictWord(outcome);
}

// A relative URL: each byte of the path but the unreserved ones and '/'
// percent-encoded, so that any name (a space, '#', UTF-8) leads to its folder.
std::string PercentEncoded(const std::string& path) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string url;
    // The bytes are taken unsigned because c >> 4 indexes HEX: as a signed char, a UTF-8 byte
    // above 0x7F would give a negative index. A space (0x20) becomes %20, and the two bytes C3 A9
    // become %C3%A9.
    for (unsigned char c : path) {
        // strchr also finds the string's terminating zero, so without the test for 0 a zero byte
        // would count as plain.
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     (c != 0 && strchr("-._~/", c) != nullptr);
        if (plain) url.push_back(static_cast<char>(c));
        else url += std::string("%") + HEX[c >> 4] + HEX[c & 0xF];
    }
    return url;
}

// Takes the out folder off the front of the run's folder, compared byte for byte, so both must be
// spelled alike; FindSuiteScenarios builds the one from the other. With "out" and "out\a\b c" the
// tail is "\a\b c" and the link "a/b%20c/report.html". A folder that does not start with the out
// folder is kept whole.
std::string RelativeLink(const std::string& outFolder, const std::string& runFolder) {
    std::string tail = runFolder.compare(0, outFolder.size(), outFolder) == 0 ? runFolder.substr(outFolder.size()) : runFolder;
    while (!tail.empty() && (tail[0] == '\\' || tail[0] == '/')) tail.erase(0, 1);
    // The slashes are turned before the encoding, which would otherwise write each backslash as
    // %5C.
    return PercentEncoded(ForwardSlashes(tail) + "/report.html");
}

std::string Row(const std::string& outFolder, const SuiteEntry& entry) {
    const SuiteOutcome& o = entry.outcome;
    char numbers[160];
    // The first cell sets the met expectations against met and unmet together: 3 met and 2 unmet
    // read "3 of 5".
    snprintf(numbers, sizeof(numbers), "<td class=num>%zu of %zu</td><td class=num>%zu</td><td class=num>%.2f s</td>",
             o.met, o.met + o.unmet, o.warnings.size(), o.seconds);
    std::string name = MarkupEscaped(entry.scenario.suiteName + "/" + entry.scenario.name);
    // Without a report the name stands as plain text, so that the row has no dead link. The name
    // is already escaped here and must not be escaped again.
    std::string link = o.report ? "<a href=\"" + MarkupEscaped(RelativeLink(outFolder, entry.scenario.outFolder)) + "\">" +
                                      name + "</a>"
                                : name;
    std::string html = std::string("<tr class=") + VerdictClass(o.verdict) + " data-scenario=\"" +
                       MarkupEscaped(entry.scenario.name) + "\"><td class=verdict>" + (o.notRun ? "NOT RUN" : IndexVerdictWord(o)) +
                       "</td><td>" + link + "</td>" + numbers + "<td><ul>";
    if (o.verdict == SuiteVerdict::Unread) html += "<li>" + MarkupEscaped(o.why) + "</li>";
    // The expectation's text is left out with its colon when empty: "where: found" instead of
    // "where: text: found". TestCase in the JUnit file words its messages the same way.
    for (const SuiteFailure& f : o.failures) {
        html += "<li>" + MarkupEscaped(f.where + ": " + (f.text.empty() ? "" : f.text + ": ") + f.found) + "</li>";
    }
    for (const std::string& w : o.warnings) html += "<li class=warning>" + MarkupEscaped(w) + "</li>";
    return html + "</ul></td></tr>\n";
}

std::string Cell(bool yes) { return yes ? "<td class=yes>yes</td>" : "<td class=no>no</td>"; }

// Bit n of the mask stands for command n: 0x28 has bits 3 and 5 set and gives "3 5". Bits outside
// 3 to 12 are passed over, so a mask with only those reads "none". The loop's range and the column
// heading in CoverageTable must change together.
std::string Commands(uint32_t commands) {
    std::string text;
    for (int command = 3; command <= 12; ++command) {
        if (commands & (1u << command)) text += (text.empty() ? "" : " ") + std::to_string(command);
    }
    return text.empty() ? "<td class=no>none</td>" : "<td class=yes>" + text + "</td>";
}

std::string CoverageTable(const SuiteSummary& summary) {
    if (summary.coverage.empty()) return "";
    std::string html = "<h2>Coverage of the sounds</h2>\n<table id=coverage><tr><th>INI</th><th>sound</th><th>file</th>"
                       "<th>played once</th><th>looped</th><th>stopped</th><th>commands 3-12</th><th>volume</th>"
                       "<th>pan</th><th>rate</th><th>failed</th></tr>\n";
    // The last column does not use Cell, because there a yes is the bad answer and takes the red
    // class.
    for (const SuiteSoundCoverage& s : summary.coverage) {
        html += std::string("<tr class=") + (s.Played() ? "covered" : "uncovered") + " data-sound=\"" +
                MarkupEscaped(s.key) + "\"><td>" + MarkupEscaped(s.ini) + "</td><td class=sound>" + MarkupEscaped(s.key) +
                (s.Played() ? "" : " (not covered)") + "</td><td>" + MarkupEscaped(s.file) + "</td>" + Cell(s.playedOnce) +
                Cell(s.looped) + Cell(s.stopped) + Commands(s.commands) + Cell(s.volumeMoved) + Cell(s.panMoved) +
                Cell(s.rateMoved) + (s.failed ? "<td class=no>yes</td>" : "<td>no</td>") + "</tr>\n";
    }
    return html + "</table>\n";
}

}  // namespace

// Builds the whole page in memory and writes it once at the end, so the result and the error are
// those of that one write.
bool WriteSuiteIndex(const std::string& outFolder, const SuiteSummary& summary, std::string* error) {
    size_t met = 0, unmet = 0, byWarnings = 0, unread = 0;
    for (const SuiteEntry& entry : summary.entries) {
        met += entry.outcome.verdict == SuiteVerdict::Met ? 1 : 0;
        byWarnings += FailedByWarnings(entry.outcome) ? 1 : 0;
        // An entry that FailedByWarnings picks out is counted in byWarnings and kept out of unmet,
        // so that the heading does not count it twice: three unmet verdicts, one of them by
        // warnings, give 2 unmet.
        unmet += entry.outcome.verdict == SuiteVerdict::Unmet && !FailedByWarnings(entry.outcome) ? 1 : 0;
        unread += entry.outcome.verdict == SuiteVerdict::Unread ? 1 : 0;
    }
    char heading[240];
    std::string ofShard = summary.shard.empty() ? "" : " of shard " + summary.shard;
    // The format has no separator between the warnings count and the unread one, so the text from
    // FailedByWarningsCount has to bring its own. A heading longer than the buffer is cut, not
    // overrun.
    snprintf(heading, sizeof(heading), "%zu scenario%s%s: %zu met, %zu unmet, %s%zu did not read; %.1f s",
             summary.entries.size(), summary.entries.size() == 1 ? "" : "s", ofShard.c_str(), met, unmet,
             FailedByWarningsCount(byWarnings).c_str(), unread, summary.seconds);
    std::string html = std::string("<!DOCTYPE html>\n<html lang=en><head><meta charset=utf-8><title>panelhost test</title>"
                                   "<style>") + INDEX_STYLE + "</style></head><body>\n<h1>panelhost test</h1>\n<p id=summary>" +
                       heading + "</p>\n<table id=scenarios><tr><th></th><th>scenario</th><th>met</th><th>warnings</th>"
                                 "<th>time</th><th>what was found</th></tr>\n";
    for (const SuiteEntry& entry : summary.entries) html += Row(outFolder, entry);
    html += "</table>\n";
    // The items are gathered first, so that the heading and list appear only when some sound was
    // never played.
    std::string uncovered;
    for (const SuiteSoundCoverage& s : summary.coverage) {
        if (!s.Played()) uncovered += "<li>" + MarkupEscaped(CoverageName(s)) + "</li>";
    }
    if (!uncovered.empty()) html += "<h2>Not covered: no scenario played these</h2>\n<ul id=uncovered>" + uncovered + "</ul>\n";
    html += CoverageTable(summary);
    if (!summary.leftOut.empty()) {
        html += "<p id=left-out>Left out (a name that begins with _; pick one with -k):";
        for (const std::string& name : summary.leftOut) html += " " + MarkupEscaped(name);
        html += "</p>\n";
    }
    html += "</body></html>\n";
    // The page must lie directly in the out folder, since the links made by RelativeLink start
    // from there.
    std::string path = JoinPath(outFolder, "index.html");
    return WriteWholeFile(path, html, error);
}

}  // namespace panelhost
