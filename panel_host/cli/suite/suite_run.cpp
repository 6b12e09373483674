// The suite: its options, its scenarios' runs as child processes (at most
// -j at once, their lines printed in the suite's order whatever order they
// end in), then the summary, the coverage, JUnit and index.html. Holds no
// state beyond one suite's.
#include "suite_run.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>  // strtol, strtod
#include <string.h>

#include <string>
#include <vector>

#include "../scenario.h"         // ParseScenarioFile
#include "../module_config.h"    // FullPathOf
#include "../module_file.h"    // ResolveModulePath
#include "suite_coverage.h"
#include "../program_files.h"
#include "../whole_files.h"
#include "suite_finding.h"
#include "suite_out_folder.h"
#include "suite_outcome.h"
#include "suite_programs.h"
#include "suite_reports.h"

namespace panelhost {

namespace {

enum { MAX_JOBS = MAXIMUM_WAIT_OBJECTS };  // the children one wait can watch

int Usage() {
    fprintf(stderr,
            "usage: panelhost test [FOLDER|SCENARIO]... [-j N] [-k TEXT] [--strict] [--junit FILE] [--out DIR]\n"
            "                      [--update-baselines] [--baseline-tolerance DB] [--require-coverage] [--host A.B.C.D]\n");
    return 2;
}

bool NumberTaken(const char* text, double low, double high, double* value) {
    char* end = nullptr;
    *value = strtod(text, &end);
    return end != text && *end == '\0' && *value >= low && *value <= high;
}

bool ParseSuite(int argc, char** argv, SuiteOptions* o) {
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        bool more = i + 1 < argc;
        double number = 0;
        if (arg == "--strict") o->strict = true;
        else if (arg == "--update-baselines") o->updateBaselines = true;
        else if (arg == "--require-coverage") o->requireCoverage = true;
        else if (arg == "-k" && more) o->picks.push_back(argv[++i]);
        else if (arg == "--junit" && more) o->junitFile = argv[++i];
        else if (arg == "--out" && more) o->outFolder = argv[++i];
        else if (arg == "--host" && more) o->host = argv[++i];
        else if (arg == "-j" && more && NumberTaken(argv[i + 1], 1, MAX_JOBS, &number)) o->jobs = static_cast<int>(number), ++i;
        else if (arg.size() > 2 && arg.compare(0, 2, "-j") == 0 && NumberTaken(argv[i] + 2, 1, MAX_JOBS, &number)) {
            o->jobs = static_cast<int>(number);
        } else if (arg == "--baseline-tolerance" && more && NumberTaken(argv[i + 1], 0, 200, &number)) {
            o->baselineToleranceDb = number, ++i;
        } else if (arg.compare(0, 1, "-") == 0) {
            fprintf(stderr, "panelhost test: %s: not an option here (-j takes 1 to %d, --baseline-tolerance 0 to 200 dB)\n",
                    arg.c_str(), MAX_JOBS);
            return false;
        } else {
            o->folders.push_back(arg);
        }
    }
    return true;
}

int Cores() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    int cores = static_cast<int>(info.dwNumberOfProcessors);
    return cores < 1 ? 1 : cores > MAX_JOBS ? MAX_JOBS : cores;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A scenario ready to fly, or its outcome already known (it does not read,
// its program is not there).
struct Job {
    SuiteEntry entry;
    std::string program;
    std::string commandLine;
    bool decided = false;
    ChildRun child;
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
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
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
    for (const char* stale : {"run.json", "report.html"}) DeleteFileA((s.outFolder + "\\" + stale).c_str());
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
    job->commandLine = line;
}

void Finish(const SuiteOptions& options, Job* job, std::vector<SuiteSoundCoverage>* coverage) {
    int code = FinishChild(&job->child);
    double seconds = (static_cast<double>(GetTickCount64()) - job->child.startMs) / 1000.0;
    JsonValue run;
    job->entry.outcome = ReadOutcome(job->entry.scenario, code, options.strict, &run);
    job->entry.outcome.seconds = seconds;
    // A run that made a sound writes its baseline: one not written since it started was not written.
    job->baselineUnwritten = options.updateBaselines && run["sound"].type == JsonValue::Object &&
                             !WrittenSince(job->entry.scenario.baseline, job->startedAt);
    AddCoverage(run, job->entry.scenario.suiteName, coverage);
    job->done = true;
}

const char* Plural(size_t count) { return count == 1 ? "" : "s"; }

void PrintLine(const SuiteEntry& entry, bool severalFolders) {
    const SuiteOutcome& o = entry.outcome;
    std::string name = severalFolders ? entry.scenario.suiteName + "/" + entry.scenario.name : entry.scenario.name;
    printf("%-5s  %-36s %-28s %6.2f s\n", VerdictWord(o), name.c_str(), CountsText(o).c_str(), o.seconds);
    if (o.verdict == SuiteVerdict::Unread) printf("       %s\n", o.why.c_str());
    for (const SuiteFailure& f : o.failures) {
        printf("       %s: %s%s\n", f.where.c_str(), f.text.empty() ? "" : (f.text + ": ").c_str(), f.found.c_str());
    }
    for (const std::string& w : o.warnings) printf("       %s\n", w.c_str());
}

// Flies the jobs, at most `jobs` at once, printing each line in order.
void FlyAll(const SuiteOptions& options, int jobs, std::vector<Job>* all, std::vector<SuiteSoundCoverage>* coverage,
            bool severalFolders) {
    size_t next = 0, printed = 0;
    std::vector<Job*> running;
    while (printed < all->size()) {
        while (next < all->size() && static_cast<int>(running.size()) < jobs) {
            Job& job = (*all)[next++];
            if (job.decided) continue;
            std::string error;
            job.startedAt = SystemTimeNow();
            if (!StartChild(job.program, job.commandLine, job.entry.scenario.outFolder + "\\output.txt", &job.child, &error)) {
                Decide(&job, error);
                continue;
            }
            running.push_back(&job);
        }
        for (; printed < all->size() && (*all)[printed].done; ++printed) PrintLine((*all)[printed].entry, severalFolders);
        if (running.empty()) continue;
        std::vector<HANDLE> handles;
        for (Job* job : running) handles.push_back(job->child.process);
        DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
        size_t index = woke - WAIT_OBJECT_0;
        if (index >= running.size()) index = 0;  // a failed wait: finish the first, which waits for it
        Finish(options, running[index], coverage);
        running.erase(running.begin() + static_cast<long>(index));
    }
}

std::string RelativeIni(const std::string& ini) {
    std::string full = FullPathOf(".");
    if (ini.size() > full.size() + 1 && _strnicmp(ini.c_str(), full.c_str(), full.size()) == 0) {
        return ForwardSlashes(ini.substr(full.size() + 1));
    }
    return ForwardSlashes(ini);
}

int Summarize(const SuiteOptions& options, const SuiteFound& found, const std::vector<std::string>& unwrittenBaselines,
              SuiteSummary* summary) {
    size_t met = 0, unmet = 0, unread = 0, warnings = 0;
    for (const SuiteEntry& entry : summary->entries) {
        met += entry.outcome.verdict == SuiteVerdict::Met ? 1 : 0;
        unmet += entry.outcome.verdict == SuiteVerdict::Unmet ? 1 : 0;
        unread += entry.outcome.verdict == SuiteVerdict::Unread ? 1 : 0;
        warnings += entry.outcome.warnings.size();
    }
    std::vector<std::string> uncovered;
    for (SuiteSoundCoverage& sound : summary->coverage) {
        sound.ini = RelativeIni(sound.ini);
        if (!sound.Played()) uncovered.push_back(CoverageName(sound));
    }
    printf("\n%zu scenario%s: %zu met, %zu unmet, %zu did not read or run; %zu warning%s; %.1f s\n",
           summary->entries.size(), Plural(summary->entries.size()), met, unmet, unread, warnings, Plural(warnings),
           summary->seconds);
    if (!found.leftOut.empty()) {
        printf("left out (a name that begins with _; pick one with -k):");
        for (const std::string& name : found.leftOut) printf(" %s", name.c_str());
        printf("\n");
    }
    if (!uncovered.empty()) {
        printf("not covered: no scenario played %zu sound%s%s\n", uncovered.size(), Plural(uncovered.size()),
               options.requireCoverage ? " (--require-coverage: the suite fails)" : "");
        for (const std::string& line : uncovered) printf("  %s\n", line.c_str());
    }
    if (!unwrittenBaselines.empty()) {
        printf("baselines not written: %zu (--update-baselines; each scenario's line says why):\n", unwrittenBaselines.size());
        for (const std::string& baseline : unwrittenBaselines) printf("  %s\n", baseline.c_str());
        return 2;
    }
    if (options.updateBaselines) printf("baselines written beside each scenario that made a sound: review their diff, then commit them\n");
    if (unread > 0) return 2;
    if (unmet > 0 || (options.requireCoverage && !uncovered.empty())) return 1;
    return 0;
}

}  // namespace

int RunSuite(int argc, char** argv) {
    SuiteOptions options;
    if (!ParseSuite(argc, argv, &options)) return Usage();
    SuiteFound found = FindSuiteScenarios(options);
    for (const std::string& missing : found.missing) fprintf(stderr, "panelhost test: %s: no such folder or file\n", missing.c_str());
    if (!found.missing.empty()) return 2;
    if (found.scenarios.empty()) {
        std::string picked;
        for (const std::string& pick : options.picks) picked += (picked.empty() ? " whose name holds " : " or ") + pick;
        fprintf(stderr, "panelhost test: no scenario (*.scn) found%s\n", picked.c_str());
        return 2;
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
    bool severalFolders = options.folders.size() > 1;
    double startMs = static_cast<double>(GetTickCount64());
    std::vector<Job> all(found.scenarios.size());
    for (size_t i = 0; i < all.size(); ++i) {
        all[i].entry.scenario = found.scenarios[i];
        PrepareJob(options, &all[i]);
    }
    printf("panelhost test: %zu scenario%s, %d at once; runs kept in %s\n", all.size(), Plural(all.size()), jobs,
           found.outFolder.c_str());
    SuiteSummary summary;
    FlyAll(options, jobs, &all, &summary.coverage, severalFolders);
    SortCoverage(&summary.coverage);
    summary.seconds = (static_cast<double>(GetTickCount64()) - startMs) / 1000.0;
    summary.leftOut = found.leftOut;
    summary.requireCoverage = options.requireCoverage;
    std::vector<std::string> unwrittenBaselines;
    for (const Job& job : all) {
        summary.entries.push_back(job.entry);
        if (job.baselineUnwritten) unwrittenBaselines.push_back(ForwardSlashes(job.entry.scenario.baseline));
    }
    int code = Summarize(options, found, unwrittenBaselines, &summary);
    std::string error;
    if (!WriteSuiteIndex(found.outFolder, summary, &error)) fprintf(stderr, "panelhost test: %s\n", error.c_str()), code = 2;
    else printf("index: %s\\index.html\n", found.outFolder.c_str());
    if (!options.junitFile.empty()) {
        if (!WriteJUnit(options.junitFile, summary, &error)) fprintf(stderr, "panelhost test: %s\n", error.c_str()), code = 2;
        else printf("junit: %s\n", options.junitFile.c_str());
    }
    return code;
}

}  // namespace panelhost
