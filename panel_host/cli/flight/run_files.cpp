// The files and the terminal report a flight leaves, from its records.
#include "run_files.h"

#include <windows.h>

#include <errno.h>
#include <math.h>    // llround
#include <stdio.h>   // fopen, fprintf
#include <string.h>  // strerror

#include <functional>

#include "../../gauge_host/panel_host.h"
#include "../../simconnect/simconnect_server.h"
#include "../report/report_data.h"
#include "../report/report_page.h"
#include "../report/spectrogram.h"
#include "../sound/run_sound.h"
#include "../text_encoding.h"  // FromAnsi, TerminalText
#include "../whole_files.h"    // OpenFile, JoinPath, MakeFolders
#include "run_streams.h"

namespace panelhost {

namespace {

// Turns what a flight recorded into files in the output folder and a report on the terminal.
// WriteRunFiles writes the text records first, then the sound files, then run.json and the page,
// since the later ones use what the earlier ones left. The names of files written are returned,
// and the reasons for those not written gather in the replay. ReportRun takes such a list of names
// and prints the closing summary. Variables, boxes, key events and SimConnect calls are not passed
// in but read from the host's own records, so those must still stand when either is called.
std::string OneLine(std::string text) {
    for (char& c : text) c = c == '\n' ? '|' : c;
    return text;
}

std::string Join(const std::string& folder, const char* file) { return JoinPath(folder, file); }

// One line per SimConnect function: how often, and its last call.
void ReportSimConnect() {
    // Distinct function names in the order of their first call, so the report follows the order in
    // which the module went about it.
    std::vector<std::string> functions;
    for (const simconnect::Call& call : simconnect::Calls()) {
        bool seen = false;
        for (const std::string& f : functions) seen = seen || f == call.function;
        if (!seen) functions.push_back(call.function);
    }
    printf("\nSimConnect calls (%zu):\n", simconnect::Calls().size());
    for (const std::string& f : functions) {
        std::vector<simconnect::Call> calls = simconnect::CallsOf(f);
        // back() needs at least one call in the list; each name was taken from Calls() above, so
        // there is one.
        const simconnect::Call& last = calls.back();
        printf("  %-45s x%-4zu last (%s) -> 0x%lX\n", f.c_str(), calls.size(), last.args.c_str(),
               static_cast<unsigned long>(last.result));
    }
    size_t held = 0;
    // Only the held events are counted, and the performed ones are the rest: of 5 events with 2
    // held, the line says 3 performed, 2 held back.
    for (const simconnect::SimEventRecord& e : simconnect::SimEvents()) held += e.performed ? 0 : 1;
    printf("simulator events: %zu performed, %zu held back\n", simconnect::SimEvents().size() - held, held);
}

// Expectations met and unmet, each unmet one with its failure text; those a
// module that did not start never reached are counted apart.
void ReportExpectations(const Scenario& scenario, const Replay& replay, bool strict) {
    // Counted from the scenario, not from the results, so that expectations never reached show up
    // as the difference between the two.
    size_t stated = 0;
    for (const Step& step : scenario.steps) stated += IsExpectation(step.kind) ? 1 : 0;
    // Every expectation met, and failed all the same: said as such, not as unmet.
    bool byWarnings = strict && !Passed(replay, true) && Passed(replay, false) && replay.expectations.size() >= stated;
    // Fewer results than stated expectations keeps byWarnings false, so a run that ended early
    // gets the counts below instead of this line.
    if (byWarnings) {
        printf("\nexpectations: %s\n", FailedByWarningsText(MetCount(replay), replay.warnings.size()).c_str());
    } else if (stated > 0) {
        size_t judged = replay.expectations.size();
        char unjudged[48] = "";
        // The test also keeps the unsigned subtraction from wrapping. With 5 stated and 3 judged
        // the line ends in ", 2 not judged"; with all judged the text stays empty.
        if (judged < stated) snprintf(unjudged, sizeof(unjudged), ", %zu not judged", stated - judged);
        printf("\nexpectations: %zu met, %zu unmet%s\n", MetCount(replay), UnmetCount(replay), unjudged);
        for (const ExpectationResult& result : replay.expectations) {
            if (!result.met) printf("  unmet: %s\n", TerminalText(FailureText(result)).c_str());
        }
    }
    if (!replay.warnings.empty()) {
        printf("\nwarnings: %zu (each said above, once; --strict fails the run on any)\n", replay.warnings.size());
    }
    if (replay.problems.empty()) return;
    printf("\nproblems (%zu):\n", replay.problems.size());
    for (const std::string& problem : replay.problems) printf("  %s\n", TerminalText(problem).c_str());
}

// Why a file could not be written, as the run says it.
std::string Unwritten(const std::string& path) { return "cannot write " + path + ": " + strerror(errno); }

// The names of the files a flight left, and why each other one is not there.
struct Written {
    std::vector<std::string> names;
    // Points at the replay's own list, so a reason added here is in the replay at once; the replay
    // must outlive this object.
    std::vector<std::string>* unwritten;
    // `why` is taken by reference and read only in the call's body, so a caller may pass a string
    // that another argument of the same call fills. It is dropped when the file was written.
    void Add(const char* name, bool written, const std::string& why) {
        if (written) names.push_back(name);
        else unwritten->push_back(why);
    }
};

// A file written whole by `write`; its failure, if any, kept in `unwritten`.
template <typename Write>
bool WriteFile(const std::string& path, const char* mode, std::vector<std::string>* unwritten, Write write) {
    FILE* file = OpenFile(path, mode);
    if (file == nullptr) {
        unwritten->push_back(Unwritten(path));
        return false;
    }
    // `write` returns nothing: its failures are known only from the stream's error flag, read
    // next.
    write(file);
    // Read before fclose, after which the stream may no longer be touched.
    bool failed = ferror(file) != 0;
    // fclose stands first in the condition so that the file is closed even when a write has
    // already failed. Its own result counts too: buffered text goes out only here, so a full disk
    // may first show at this point.
    if (fclose(file) != 0 || failed) {
        unwritten->push_back(Unwritten(path));
        return false;
    }
    return true;
}

// A row a frame, each from the last row kept at or before it.
void WriteTrace(FILE* file, const Scenario& scenario, const FlightTrace& trace) {
    std::vector<std::string> names = VarNames();
    // For each column, the place of its variable in VarNames(), or -1 when no variable has that
    // name. Names are compared without regard to case, and the rows' values are taken to be in the
    // same order as VarNames().
    std::vector<int> index;
    fprintf(file, "frame,time_s,sim_time_s");
    for (const std::string& column : trace.columns) {
        int at = -1;
        for (size_t i = 0; i < names.size(); ++i) at = _stricmp(names[i].c_str(), column.c_str()) == 0 ? int(i) : at;
        index.push_back(at);
        fprintf(file, ",%s", column.c_str());
    }
    fprintf(file, "\n");
    // Moves only forward, as the frames do, so the rows are walked once. With rows kept at frames
    // 0, 4 and 9, frame 6 is written from the row of frame 4. Without any row the file holds the
    // header alone.
    size_t kept = 0;
    for (int f = 0; f < trace.Frames() && !trace.rows.empty(); ++f) {
        while (kept + 1 < trace.rows.size() && trace.rows[kept + 1].frame <= f) ++kept;
        const FrameRow& row = trace.rows[kept];
        // The simulation's time is kept for each frame, not only for the kept rows, so it is exact
        // even where the values repeat an earlier row.
        fprintf(file, "%d,%.3f,%.3f", f, scenario.TimeOf(f), trace.simSeconds[static_cast<size_t>(f)]);
        for (int at : index) {
            // A row can be shorter than the list of names when a variable was made after it was
            // kept: a place of 4 in a row of 3 values gives an empty cell, not a 0. The comma is
            // written either way, so the columns stay aligned.
            if (at >= 0 && at < static_cast<int>(row.values.size())) fprintf(file, ",%.10g", row.values[at]);
            else fprintf(file, ",");
        }
        fprintf(file, "\n");
    }
}

void WriteBoxes(FILE* file, const FlightTrace& trace) {
    const std::vector<MessageBoxRecord>& boxes = MessageBoxes();
    const std::vector<FrameRow>& rows = trace.rows;
    // A row's `boxes` is read as the number of boxes shown so far, so box b belongs to the first
    // row whose count is above b. With counts 0, 0, 2, boxes 0 and 1 both get the third row. The
    // counts never fall, so the search goes on from where the last box left it.
    size_t kept = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
        while (kept < rows.size() && rows[kept].boxes <= b) ++kept;
        // A box that came after the last kept row gets that row's time, or 0 without rows, and the
        // frame number just past the last recorded one.
        double seconds = kept < rows.size() ? rows[kept].seconds : (rows.empty() ? 0 : rows.back().seconds);
        int frame = kept < rows.size() ? rows[kept].frame : trace.Frames();
        fprintf(file, "%.2f s (frame %d) [%s] %s (flags 0x%X)\n", seconds, frame, FromAnsi(boxes[b].caption).c_str(),
                OneLine(FromAnsi(boxes[b].text)).c_str(), boxes[b].flags);
    }
}

void WriteSimConnect(FILE* file) {
    for (const simconnect::Call& call : simconnect::Calls()) {
        fprintf(file, "%s(%s) -> 0x%lX\n", call.function.c_str(), call.args.c_str(),
                static_cast<unsigned long>(call.result));
    }
    // The events come after all the calls, so the file does not tell how the two were interleaved.
    for (const simconnect::SimEventRecord& e : simconnect::SimEvents()) {
        fprintf(file, "simulator event %s %lu: %s\n", e.name.c_str(), static_cast<unsigned long>(e.data),
                e.performed ? "performed" : "held back by a client");
    }
}

// Each step at the frame it was done in and that frame's time, after the
// time it was written at: the first frame at or after it.
void WriteSteps(FILE* file, const Scenario& scenario, const FlightTrace& trace) {
    for (const StepMark& mark : trace.steps) {
        fprintf(file, "%.3f s (frame %d, written %s s) line %d: %s\n", scenario.TimeOf(mark.frame), mark.frame,
                SecondsText(mark.step->writtenSeconds).c_str(), mark.step->line, mark.step->text.c_str());
    }
}

// sound.wav went to its file as it was rendered: what became of it; then
// steps.wav, a click at each step on the same timeline.
void WriteSound(const Scenario& scenario, Replay* replay, const FlightTrace& trace, const FlightStreams& streams,
                const std::string& folder, Written* written) {
    // Without a sound rate nothing was rendered, so neither file is made and no reason is noted.
    if (replay->soundRateHz <= 0) return;
    written->Add("sound.wav", !streams.wav.Failed(), streams.wav.Error());
    // A cut file is still listed as written, because what it holds can be played; the loss is
    // noted beside it.
    if (streams.wav.Cut()) {
        replay->unwritten.push_back("cannot write all of " + streams.wav.Path() +
                                    ": the run is longer than a WAV file holds (4 GB); its end is cut");
    }
    std::vector<int64_t> marks;
    for (const StepMark& mark : trace.steps) {
        StepKind kind = mark.step->kind;
        // Expectations and prints only look at the flight and change nothing in it, so they get no
        // click.
        if (!IsExpectation(kind) && kind != StepKind::Print) {
            // The step's time as a sample position: a step at 1.5 s at 44100 Hz is marked at
            // 66150.
            marks.push_back(llround(scenario.TimeOf(mark.frame) * replay->soundRateHz));
        }
    }
    std::string error;
    bool steps = WriteMarkTrack(Join(folder, "steps.wav"), replay->levels.frames, marks, replay->soundRateHz, &error);
    written->Add("steps.wav", steps, error);
}

// run.json, the picture of the sound and report.html: the page to look at after a run.
void WriteReport(const Scenario& scenario, Replay* replay, const FlightTrace& trace, FlightStreams* streams,
                 const std::string& folder, Written* written) {
    // Stays empty when there is no sound or the picture failed, and run.json is then built without
    // a picture's name.
    std::string picture;
    if (replay->soundRateHz > 0) {
        SpectrogramLayout layout;
        std::string path = Join(folder, "sound.png");
        if (streams->picture.Write(path, &layout)) picture = "sound.png";
        written->Add("sound.png", !picture.empty(), Unwritten(path));
    }
    // Built after the other files, so the replay already holds the reasons for those that failed.
    // A failure of run.json itself or of the page comes too late to be in it.
    std::string json = ReportJson(scenario, *replay, trace, picture);
    if (!WriteFile(Join(folder, "run.json"), "wb", &replay->unwritten,
                   [&](FILE* file) { fwrite(json.data(), 1, json.size(), file); })) {
        // The page is made from the folder alone, so without this run's run.json it is not
        // attempted; WriteFile has already noted why.
        return;
    }
    written->names.push_back("run.json");
    std::string error;
    // Add takes `error` by reference, so it sees the text WriteReportPage puts there whichever
    // argument is evaluated first.
    written->Add("report.html", WriteReportPage(folder, &error), error);
}

}  // namespace

// The values are those of the moment of the call, not from the trace. The frame is the count of
// frames recorded so far, which for a print step is the number of the frame about to run.
void PrintWatched(const FlightTrace& trace, const Scenario* scenario, const Step* step) {
    printf("frame %d", trace.Frames());
    // A print step says where the timeline put it: its frame's time and the time written.
    if (scenario != nullptr && step != nullptr) {
        printf(" (%.3f s; line %d, written %s s)", scenario->TimeOf(trace.Frames()), step->line,
               SecondsText(step->writtenSeconds).c_str());
    }
    printf(":");
    for (const std::string& name : trace.watch) printf(" %s=%g", name.c_str(), GetVar(name));
    printf("\n");
}

bool MakeOutFolder(const std::string& folder, std::string* why) {
    if (MakeFolders(folder, why)) return true;
    *why = "cannot write into " + folder + ": " + *why;
    return false;
}

std::vector<std::string> WriteRunFiles(const RunOptions& options, const Scenario& scenario, Replay* replay,
                                       const FlightTrace& trace, FlightStreams* streams) {
    Written written{{}, &replay->unwritten};
    // No folder asked for means no files and no reason noted.
    if (options.outFolder.empty()) return written.names;
    const std::string& folder = options.outFolder;
    std::string why;
    if (!MakeOutFolder(folder, &why)) {
        replay->unwritten.push_back(why);
        return written.names;
    }
    struct Text {
        const char* name;
        std::function<void(FILE*)> write;
    };
    const Text texts[] = {
        {"trace.csv", [&](FILE* file) { WriteTrace(file, scenario, trace); }},
        {"boxes.txt", [&](FILE* file) { WriteBoxes(file, trace); }},
        {"simconnect.txt", [&](FILE* file) { WriteSimConnect(file); }},
        {"steps.txt", [&](FILE* file) { WriteSteps(file, scenario, trace); }},
    };
    // Each file stands alone: one that fails leaves its reason and the rest are still written.
    for (const Text& text : texts) {
        if (WriteFile(Join(folder, text.name), "w", &replay->unwritten, text.write)) written.names.push_back(text.name);
    }
    WriteSound(scenario, replay, trace, *streams, folder, &written);
    WriteReport(scenario, replay, trace, streams, folder, &written);
    return written.names;
}

void ReportRun(const Scenario& scenario, const Replay& replay, const FlightTrace& trace, const RunOptions& options,
               const std::vector<std::string>& written) {
    if (!trace.watch.empty()) PrintWatched(trace);
    printf("\nran %d frames\n", replay.frames);
    printf("\nvariables (%zu):\n", VarNames().size());
    for (const std::string& name : VarNames()) printf("  %-32s %g\n", name.c_str(), GetVar(name));
    printf("\nmessage boxes (%zu):\n", MessageBoxes().size());
    for (const MessageBoxRecord& box : MessageBoxes()) {
        printf("  [%s] %s (flags 0x%X)\n", TerminalText(FromAnsi(box.caption)).c_str(),
               TerminalText(OneLine(FromAnsi(box.text))).c_str(), box.flags);
    }
    printf("\nkey events (%zu):\n", KeyEvents().size());
    for (const KeyEventRecord& key : KeyEvents()) printf("  0x%X %u\n", key.id, key.value);
    ReportSimConnect();
    ReportExpectations(scenario, replay, options.strict);
    if (options.outFolder.empty() || written.empty()) return;
    std::string names;
    bool page = false;
    for (const std::string& name : written) {
        // The page is kept out of the list and gets a line of its own with its whole path.
        if (name == "report.html") page = true;
        else names += (names.empty() ? "" : ", ") + name;
    }
    printf("\nleft in %s: %s\n", options.outFolder.c_str(), names.c_str());
    if (page) printf("report: %s\n", Join(options.outFolder, "report.html").c_str());
}

}  // namespace panelhost
