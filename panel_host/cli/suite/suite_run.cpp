// The suite: its options, its scenarios' runs as child processes (at most
// -j at once, their lines printed in the suite's order whatever order they
// end in, each ended past its time limit), then the summary, the coverage,
// JUnit and index.html. JUnit and index.html are written at the start and
// again as each run ends, the runs not yet finished marked not run, so a
// suite that is killed still leaves them; Ctrl-C or a closed console ends
// the runs and writes them whole. Holds no state beyond one suite's.
#include "suite_run.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "../scenario.h"         // ParseScenarioFile
#include "../text_encoding.h"    // TerminalText, NextCodePoint, Widen
#include "../module_config.h"    // FullPathOf
#include "../module_file.h"    // ResolveModulePath
#include "suite_coverage.h"
#include "../program_files.h"
#include "../run_guard.h"  // the time limit, and the words a guarded run ends with
#include "../whole_files.h"
#include "suite_finding.h"
#include "suite_out_folder.h"
#include "suite_outcome.h"
#include "suite_programs.h"
#include "suite_reports.h"

namespace panelhost {

namespace {

static_assert(SUITE_MAX_JOBS == MAXIMUM_WAIT_OBJECTS, "the children one wait can watch");
// A run past its limit ends itself, saying so and leaving its files; the
// suite ends one that has not this long after.
constexpr double BACKSTOP_SECONDS = 10;
// Windows ends a process this long after its console closed; the reports go first.
enum { CLOSE_WAIT_MS = 4500 };

int Cores() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    int cores = static_cast<int>(info.dwNumberOfProcessors);
    return cores < 1 ? 1 : cores > SUITE_MAX_JOBS ? SUITE_MAX_JOBS : cores;
}

// Keeps a path with spaces one argument of the child's command line.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A scenario ready to fly, or its outcome already known (it does not read,
// its program is not there).
struct Job {
    SuiteEntry entry;
    std::string program;
    std::string commandLine;
    bool decided = false;
    double limitSeconds = 0;  // its time limit; 0: none
    ChildRun child;
    bool overdue = false;      // the suite ended it, past its limit
    bool interrupted = false;  // the suite ended it, interrupted
    bool done = false;
    unsigned long long startedAt = 0;  // the system time (FILETIME) its run started at
    bool baselineUnwritten = false;    // --update-baselines: its run made a sound, and no baseline was written
};

unsigned long long SystemTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Whether the file was written at or after the moment.
bool WrittenSince(const std::string& path, unsigned long long moment) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) return false;
    unsigned long long written =
        (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return written >= moment;
}

void Decide(Job* job, const std::string& why) {
    job->decided = true;
    job->done = true;
    job->entry.outcome.verdict = SuiteVerdict::Unread;
    job->entry.outcome.why = why;
}

void PrepareJob(const SuiteOptions& options, Job* job) {
    const SuiteScenario& s = job->entry.scenario;
    if (!s.unreadable.empty()) return Decide(job, s.unreadable);
    Scenario scenario;
    std::string error;
    if (!ParseScenarioFile(s.path, &scenario, &error)) return Decide(job, error);
    std::string module = ResolveModulePath(scenario.module, scenario.folder);
    int width = ModuleWidth(module);
    std::string looked;
    job->program = ProgramOfWidth(width, &looked);
    if (job->program.empty()) {
        return Decide(job, "its module " + module + " is " + WidthWords(width) + " and the " + WidthWords(width) +
                               " panelhost is not there (looked for " + looked + ")");
    }
    std::string unmade;
    if (!MakeFolders(s.outFolder, &unmade)) return Decide(job, unmade);
    // A run that ends before writing must not be read from an earlier run's files.
    for (const char* stale : {"run.json", "report.html"}) RemoveFile(JoinPath(s.outFolder, stale));
    // Not quiet: what the run prints, its report, goes to its output.txt.
    std::string line = Quoted(job->program) + " run --scenario " + Quoted(s.path) + " --out " + Quoted(s.outFolder) +
                       " --no-device --host-clock --verbose";
    if (options.strict) line += " --strict";
    if (!options.host.empty()) line += " --host " + Quoted(options.host);
    if (options.updateBaselines) {
        line += " --write-baseline " + Quoted(s.baseline);
    } else if (FileThere(s.baseline)) {
        char tolerance[32];
        snprintf(tolerance, sizeof(tolerance), "%g", options.baselineToleranceDb);
        line += " --baseline " + Quoted(s.baseline) + " --baseline-tolerance " + tolerance;
    }
    job->limitSeconds = options.timeoutSeconds >= 0 ? options.timeoutSeconds
                                                   : DefaultTimeLimitSeconds(scenario.TimeOf(scenario.endFrame));
    char limit[32];
    snprintf(limit, sizeof(limit), " --timeout %g", job->limitSeconds);
    line += limit;
    job->commandLine = line;
}

// [SECTION] Interruption

// Ctrl-C, Ctrl-Break or a closed console (Wine turns a Linux SIGINT into
// Ctrl-C; a SIGTERM ends it at once, and the reports written so far stand):
// the runs are ended and no more start. The handler runs on a thread of its own.
struct Interruption {
    CRITICAL_SECTION lock;
    std::vector<Job*>* running = nullptr;
    bool interrupted = false;
    std::string how;
    HANDLE written = nullptr;  // set once the reports are written whole
};
Interruption interruption;

BOOL WINAPI Interrupt(DWORD event) {
    EnterCriticalSection(&interruption.lock);
    if (!interruption.interrupted) {
        interruption.interrupted = true;
        interruption.how = event == CTRL_C_EVENT ? "Ctrl-C" : event == CTRL_BREAK_EVENT ? "Ctrl-Break" : "its console closed";
        if (interruption.running != nullptr) {
            for (Job* job : *interruption.running) job->interrupted = true, EndChild(&job->child, 2);
        }
    }
    LeaveCriticalSection(&interruption.lock);
    // A console that closed ends the process as soon as this returns.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) WaitForSingleObject(interruption.written, CLOSE_WAIT_MS);
    return TRUE;
}

bool Interrupted() {
    EnterCriticalSection(&interruption.lock);
    bool interrupted = interruption.interrupted;
    LeaveCriticalSection(&interruption.lock);
    return interrupted;
}

// The outcome of a scenario whose run the suite did not see finish.
SuiteOutcome NotRun(bool interrupted) {
    SuiteOutcome outcome;
    outcome.verdict = SuiteVerdict::Unread;
    outcome.notRun = true;
    outcome.why = interrupted ? "not run: the suite was interrupted (" + interruption.how + ") before this run finished"
                              : "not run: the suite ended before this run finished";
    return outcome;
}

// What the suite knows so far: each scenario's line, and where its reports go.
struct SuiteState {
    SuiteOptions options;
    SuiteFound found;
    std::string shard;  // "I/N" of a shard; empty: the whole suite
    std::vector<Job> all;
    std::vector<Job*> running;
    std::vector<SuiteSoundCoverage> coverage;
    double startMs = 0;
    bool severalFolders = false;
};

// [SECTION] Flying

// The words a run that was ended said last ("panelhost: the module crashed:
// ..."), without "panelhost: "; empty when it said none.
std::string GuardedEnd(const std::string& output) {
    std::string found;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        for (const char* words : {RUN_TIMED_OUT_WORDS, MODULE_CRASHED_WORDS, "panelhost crashed:", "interrupted"}) {
            std::string said = std::string("panelhost: ") + words;
            if (line.compare(0, said.size(), said) == 0) found = line.substr(strlen("panelhost: "));
        }
        start = end + 1;
    }
    return found;
}

void Finish(const SuiteOptions& options, Job* job, std::vector<SuiteSoundCoverage>* coverage) {
    int code = FinishChild(&job->child);
    job->done = true;
    JsonValue run;
    SuiteOutcome outcome = ReadOutcome(job->entry.scenario, code, options.strict, &run);
    outcome.seconds = (static_cast<double>(GetTickCount64()) - job->child.startMs) / 1000.0;
    outcome.startMs = job->child.startMs;
    std::string ended = GuardedEnd(outcome.output);
    // A run that heard the Ctrl-C itself may end before the suite ends it.
    if (job->interrupted || (Interrupted() && ended.compare(0, strlen("interrupted"), "interrupted") == 0)) {
        job->entry.outcome = NotRun(true);
        job->entry.outcome.seconds = outcome.seconds;
        job->entry.outcome.startMs = outcome.startMs;
        job->entry.outcome.output = outcome.output;
        return;
    }
    if (job->overdue && ended.empty()) {
        ended = std::string(RUN_TIMED_OUT_WORDS) + " " + LimitText(job->limitSeconds) +
                " (its time limit; --timeout SECONDS sets another): ended by the suite";
    }
    if (!ended.empty() && code == 2) {
        outcome.verdict = SuiteVerdict::Unread;
        outcome.why = ended;
    } else {
        AddCoverage(run, job->entry.scenario.suiteName, coverage);
    }
    // A run that made a sound writes its baseline: one not written since it started was not written.
    job->baselineUnwritten = options.updateBaselines && run["sound"].type == JsonValue::Object &&
                             !WrittenSince(job->entry.scenario.baseline, job->startedAt);
    job->entry.outcome = outcome;
}

const char* Plural(size_t count) { return count == 1 ? "" : "s"; }

enum { NAME_COLUMN = 36 };  // characters of a line's scenario name, as the terminal shows them

// The text padded with spaces to `width` characters (not bytes: a name may be any script).
std::string Padded(const std::string& utf8, size_t width) {
    size_t characters = 0;
    for (size_t at = 0; at < utf8.size(); ++characters) NextCodePoint(utf8, &at);
    return characters >= width ? utf8 : utf8 + std::string(width - characters, ' ');
}

void PrintLine(const SuiteEntry& entry, bool severalFolders) {
    const SuiteOutcome& o = entry.outcome;
    std::string name = severalFolders ? entry.scenario.suiteName + "/" + entry.scenario.name : entry.scenario.name;
    std::string counts = entry.scenario.unreadable.empty() ? CountsText(o) : "cannot be read";
    // A scenario's names and text as written, but never a control character a terminal would obey.
    printf("%-5s  %s %-28s %6.2f s\n", VerdictWord(o), Padded(TerminalText(name), NAME_COLUMN).c_str(), counts.c_str(),
           o.seconds);
    if (o.verdict == SuiteVerdict::Unread) printf("       %s\n", TerminalText(o.why).c_str());
    for (const SuiteFailure& f : o.failures) {
        std::string line = f.where + ": " + (f.text.empty() ? "" : f.text + ": ") + f.found;
        printf("       %s\n", TerminalText(line).c_str());
    }
    for (const std::string& w : o.warnings) printf("       %s\n", TerminalText(w).c_str());
}

void WriteReports(SuiteState* suite, const SuiteSummary& summary, int* code);
SuiteSummary SummaryOf(const SuiteState& suite, bool interrupted);

// JUnit and index.html as they stand, the runs not finished marked not run:
// what a suite killed leaves. Written whole or not at all; failures are said
// by the last write.
void WriteSoFar(SuiteState* suite) {
    int ignored = 0;
    WriteReports(suite, SummaryOf(*suite, false), &ignored);
}

// The time until the first running job is past its limit (INFINITE: none has one).
DWORD WaitMs(const std::vector<Job*>& running) {
    double now = static_cast<double>(GetTickCount64()), soonest = -1;
    for (const Job* job : running) {
        if (job->limitSeconds <= 0 || job->overdue) continue;
        double due = job->child.startMs + (job->limitSeconds + BACKSTOP_SECONDS) * 1000.0 - now;
        if (soonest < 0 || due < soonest) soonest = due;
    }
    return soonest < 0 ? INFINITE : soonest <= 0 ? 0 : static_cast<DWORD>(soonest) + 1;
}

void EndOverdue(const std::vector<Job*>& running) {
    double now = static_cast<double>(GetTickCount64());
    for (Job* job : running) {
        if (job->limitSeconds <= 0 || job->overdue) continue;
        if (now < job->child.startMs + (job->limitSeconds + BACKSTOP_SECONDS) * 1000.0) continue;
        job->overdue = true;
        EndChild(&job->child, 2);
    }
}

// Starts jobs while there is room; none once interrupted (the rest not run).
void StartMore(SuiteState* suite, int jobs, size_t* next, std::vector<Job*>* running) {
    while (*next < suite->all.size() && static_cast<int>(running->size()) < jobs) {
        Job& job = suite->all[*next];
        EnterCriticalSection(&interruption.lock);
        bool interrupted = interruption.interrupted;
        std::string error;
        job.startedAt = SystemTimeNow();
        bool started = !interrupted && !job.decided &&
                       StartChild(job.program, job.commandLine, JoinPath(job.entry.scenario.outFolder, "output.txt"),
                                  &job.child, &error);
        if (started) running->push_back(&job);
        LeaveCriticalSection(&interruption.lock);
        if (interrupted) return;
        ++*next;
        if (!started && !job.decided) Decide(&job, error);
    }
}

// Flies the jobs, at most `jobs` at once, printing each line in order.
void FlyAll(SuiteState* suite, int jobs) {
    std::vector<Job>& all = suite->all;
    size_t next = 0, printed = 0;
    std::vector<Job*>& running = suite->running;
    EnterCriticalSection(&interruption.lock);
    interruption.running = &running;
    LeaveCriticalSection(&interruption.lock);
    while (printed < all.size()) {
        StartMore(suite, jobs, &next, &running);
        if (Interrupted()) {
            for (; next < all.size(); ++next) {
                if (!all[next].decided) all[next].entry.outcome = NotRun(true);
                all[next].done = true;
            }
        }
        for (; printed < all.size() && all[printed].done; ++printed) PrintLine(all[printed].entry, suite->severalFolders);
        if (running.empty()) continue;
        std::vector<HANDLE> handles;
        for (Job* job : running) handles.push_back(job->child.process);
        DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, WaitMs(running));
        if (woke == WAIT_TIMEOUT) {
            EndOverdue(running);  // each ends at once, and the next wait finishes it
            continue;
        }
        size_t index = woke - WAIT_OBJECT_0;
        if (index >= running.size()) index = 0;  // a failed wait: finish the first, which waits for it
        EnterCriticalSection(&interruption.lock);
        Job* ended = running[index];
        running.erase(running.begin() + static_cast<long>(index));
        LeaveCriticalSection(&interruption.lock);
        Finish(suite->options, ended, &suite->coverage);
        if (!Interrupted()) WriteSoFar(suite);
    }
    EnterCriticalSection(&interruption.lock);
    interruption.running = nullptr;
    LeaveCriticalSection(&interruption.lock);
}

std::string RelativeIni(const std::string& ini) {
    std::string full = FullPathOf(".");
    // Compared without regard to case, as Windows paths are: with the current folder C:\fly,
    // c:\FLY\panel\a.ini becomes panel/a.ini. The size test leaves room for the separator and at
    // least one character after it.
    if (ini.size() > full.size() + 1 && _strnicmp(ini.c_str(), full.c_str(), full.size()) == 0) {
        return ForwardSlashes(ini.substr(full.size() + 1));
    }
    return ForwardSlashes(ini);
}

// Printed after the lines; the suite's exit status.
int Summarize(const SuiteOptions& options, const SuiteFound& found, const std::vector<std::string>& unwrittenBaselines,
              const SuiteSummary& summary) {
    size_t met = 0, unmet = 0, byWarnings = 0, unread = 0, notRun = 0, warnings = 0;
    for (const SuiteEntry& entry : summary.entries) {
        met += entry.outcome.verdict == SuiteVerdict::Met ? 1 : 0;
        byWarnings += FailedByWarnings(entry.outcome) ? 1 : 0;
        unmet += entry.outcome.verdict == SuiteVerdict::Unmet && !FailedByWarnings(entry.outcome) ? 1 : 0;
        unread += entry.outcome.verdict == SuiteVerdict::Unread ? 1 : 0;
        notRun += entry.outcome.notRun ? 1 : 0;
        warnings += entry.outcome.warnings.size();
    }
    std::vector<std::string> uncovered;
    for (const SuiteSoundCoverage& sound : summary.coverage) {
        if (!sound.Played()) uncovered.push_back(CoverageName(sound));
    }
    std::string ofShard = summary.shard.empty() ? "" : " of shard " + summary.shard;
    printf("\n%zu scenario%s%s: %zu met, %zu unmet, %s%zu did not read or run; %zu warning%s; %.1f s\n",
           summary.entries.size(), Plural(summary.entries.size()), ofShard.c_str(), met, unmet,
           FailedByWarningsCount(byWarnings).c_str(), unread, warnings, Plural(warnings), summary.seconds);
    if (Interrupted()) {
        printf("interrupted (%s): %zu scenario%s not run\n", interruption.how.c_str(), notRun, Plural(notRun));
    }
    if (!found.leftOut.empty()) {
        printf("left out (a name that begins with _; pick one with -k):");
        for (const std::string& name : found.leftOut) printf(" %s", TerminalText(name).c_str());
        printf("\n");
    }
    if (!uncovered.empty()) {
        printf("not covered: no scenario%s played %zu sound%s%s\n", ofShard.c_str(), uncovered.size(),
               Plural(uncovered.size()), options.requireCoverage ? " (--require-coverage: the suite fails)" : "");
        for (const std::string& line : uncovered) printf("  %s\n", TerminalText(line).c_str());
    }
    if (!unwrittenBaselines.empty()) {
        printf("baselines not written: %zu (--update-baselines; each scenario's line says why):\n", unwrittenBaselines.size());
        for (const std::string& baseline : unwrittenBaselines) printf("  %s\n", baseline.c_str());
        return 2;
    }
    if (options.updateBaselines) printf("baselines written beside each scenario that made a sound: review their diff, then commit them\n");
    if (unread > 0) return 2;
    if (unmet > 0 || byWarnings > 0 || (options.requireCoverage && !uncovered.empty())) return 1;
    return 0;
}

SuiteSummary SummaryOf(const SuiteState& suite, bool interrupted) {
    SuiteSummary summary;
    summary.coverage = suite.coverage;
    SortCoverage(&summary.coverage);
    for (SuiteSoundCoverage& sound : summary.coverage) sound.ini = RelativeIni(sound.ini);
    summary.seconds = (static_cast<double>(GetTickCount64()) - suite.startMs) / 1000.0;
    summary.leftOut = suite.found.leftOut;
    summary.requireCoverage = suite.options.requireCoverage;
    summary.shard = suite.shard;
    for (const Job& job : suite.all) {
        summary.entries.push_back(job.entry);
        if (!job.done) summary.entries.back().outcome = NotRun(interrupted);
    }
    return summary;
}

// index.html, then JUnit (by a file beside it, moved into place: never half
// a file); a failure is said and makes `code` 2.
void WriteReports(SuiteState* suite, const SuiteSummary& summary, int* code) {
    std::string error;
    const std::string& junit = suite->options.junitFile;
    if (!WriteSuiteIndex(suite->found.outFolder, summary, &error)) {
        *code = 2;
        fprintf(stderr, "panelhost test: %s\n", error.c_str());
    }
    if (junit.empty()) return;
    std::string part = junit + ".part";
    if (!WriteJUnit(part, summary, &error)) {
        *code = 2;
        fprintf(stderr, "panelhost test: %s\n", error.c_str());
        RemoveFile(part);
    } else if (!MoveFileExW(Widen(part).c_str(), Widen(junit).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        *code = 2;
        fprintf(stderr, "panelhost test: cannot write %s (error %lu)\n", junit.c_str(), GetLastError());
        RemoveFile(part);
    }
}

}  // namespace

int RunSuite(const SuiteOptions& options) {
    SuiteFound found = FindSuiteScenarios(options);
    for (const std::string& missing : found.missing) fprintf(stderr, "panelhost test: %s: no such folder or file\n", missing.c_str());
    if (!found.missing.empty()) return 2;
    if (found.scenarios.empty() && found.inOtherShards == 0) {
        std::string picked;
        for (const std::string& pick : options.picks) picked += (picked.empty() ? " whose name holds " : " or ") + pick;
        fprintf(stderr, "panelhost test: no scenario (*.scn) found%s\n", picked.c_str());
        return 2;
    }
    // A job of a CI's matrix whose shard holds nothing: said, and its (empty) files left as any shard's.
    std::string shard = options.shards > 1 ? std::to_string(options.shard) + "/" + std::to_string(options.shards) : "";
    if (found.scenarios.empty()) {
        printf("panelhost test: no scenario in shard %s (the suite's %zu are in the other shards)\n", shard.c_str(),
               found.inOtherShards);
    }
    // Written only where it is the suite's own, by one suite at a time.
    OutFolderClaim claim;
    std::string why;
    if (!claim.Take(found.outFolder, &why)) {
        fprintf(stderr, "panelhost test: the out folder %s is refused: %s\n", found.outFolder.c_str(), why.c_str());
        return 2;
    }
    // A run's output goes to its output.txt, never a terminal: under Wine it
    // need not go on in a child of its own to keep Wine's chatter off one
    // (its --verbose), and Wine's debug channels stay off in that file.
    SetEnvironmentVariableA("WINEDEBUG", "-all");
    int jobs = options.jobs > 0 ? options.jobs : Cores();
    SuiteState suite{options, found, shard};
    suite.severalFolders = options.folders.size() > 1;
    suite.startMs = static_cast<double>(GetTickCount64());
    suite.all.resize(found.scenarios.size());
    for (size_t i = 0; i < suite.all.size(); ++i) {
        suite.all[i].entry.scenario = found.scenarios[i];
        PrepareJob(options, &suite.all[i]);
    }
    if (!suite.shard.empty()) {
        printf("panelhost test: shard %s: %zu of the suite's %zu scenarios, %d at once; runs kept in %s\n",
               suite.shard.c_str(), suite.all.size(), suite.all.size() + found.inOtherShards, jobs, found.outFolder.c_str());
    } else {
        printf("panelhost test: %zu scenario%s, %d at once; runs kept in %s\n", suite.all.size(), Plural(suite.all.size()),
               jobs, found.outFolder.c_str());
    }
    InitializeCriticalSection(&interruption.lock);
    interruption.written = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Ctrl-C reaches the suite even where it was started to ignore it (Wine
    // starts a 64-bit program so from a shell); its runs ignore it.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(Interrupt, TRUE);
    WriteSoFar(&suite);
    FlyAll(&suite, jobs);
    SuiteSummary summary = SummaryOf(suite, true);
    std::vector<std::string> unwrittenBaselines;
    for (const Job& job : suite.all) {
        if (job.baselineUnwritten) unwrittenBaselines.push_back(ForwardSlashes(job.entry.scenario.baseline));
    }
    int code = Summarize(options, found, unwrittenBaselines, summary);
    if (Interrupted()) code = 2;
    int written = code;
    WriteReports(&suite, summary, &written);
    SetEvent(interruption.written);
    if (written == code) {
        printf("index: %s\n", JoinPath(found.outFolder, "index.html").c_str());
        if (!options.junitFile.empty()) printf("junit: %s\n", options.junitFile.c_str());
    }
    return written;
}

}  // namespace panelhost
