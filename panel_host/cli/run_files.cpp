// The files and the terminal report a flight leaves, from its records.
#include "run_files.h"

#include <windows.h>

#include <math.h>   // llround
#include <stdio.h>  // fopen, fprintf

#include "../gauge_host/panel_host.h"
#include "../simconnect/simconnect_server.h"
#include "report/report_data.h"
#include "report/report_page.h"
#include "report/spectrogram.h"
#include "run_sound.h"

namespace panelhost {

namespace {

// Works on its own copy, so the caller's record keeps its line breaks. "Fuel\nlow" becomes
// "Fuel|low", which keeps a box on one line of boxes.txt and of the terminal report.
std::string OneLine(std::string text) {
    for (char& c : text) c = c == '\n' ? '|' : c;
    return text;
}

// An empty folder would give a path at the root of the drive; WriteRunFiles returns before that
// can happen.
std::string Join(const std::string& folder, const char* file) { return folder + "\\" + file; }

// One line per SimConnect function: how often, and its last call.
void ReportSimConnect() {
    // Function names in the order of their first call, each once, which is also the order of the
    // report's lines.
    std::vector<std::string> functions;
    for (const simconnect::Call& call : simconnect::Calls()) {
        bool seen = false;
        for (const std::string& f : functions) seen = seen || f == call.function;
        if (!seen) functions.push_back(call.function);
    }
    printf("\nSimConnect calls (%zu):\n", simconnect::Calls().size());
    for (const std::string& f : functions) {
        std::vector<simconnect::Call> calls = simconnect::CallsOf(f);
        // There is a last call to take, since each name in the list came from a recorded call. The
        // reference points into the local vector, so that has to live until the line is printed.
        const simconnect::Call& last = calls.back();
        printf("  %-45s x%-4zu last (%s) -> 0x%lX\n", f.c_str(), calls.size(), last.args.c_str(),
               static_cast<unsigned long>(last.result));
    }
    // Counts the events that were not performed; the performed ones are the rest of the list. Of
    // 10 events with 3 held back, 7 are printed as performed.
    size_t held = 0;
    for (const simconnect::SimEventRecord& e : simconnect::SimEvents()) held += e.performed ? 0 : 1;
    printf("simulator events: %zu performed, %zu held back\n", simconnect::SimEvents().size() - held, held);
}

// Expectations met and unmet, each unmet one with its failure text; those a
// module that did not start never reached are counted apart.
void ReportExpectations(const Scenario& scenario, const Replay& replay) {
    size_t stated = 0;
    for (const Step& step : scenario.steps) stated += IsExpectation(step.kind) ? 1 : 0;
    // A scenario that states no expectation gets no such section, but its warnings and problems
    // are still printed below.
    if (stated > 0) {
        size_t judged = replay.expectations.size();
        char unjudged[48] = "";
        // The test also keeps the unsigned subtraction from wrapping round. With 5 stated and 3
        // judged the line ends in ", 2 not judged"; with all judged the text stays empty.
        if (judged < stated) snprintf(unjudged, sizeof(unjudged), ", %zu not judged", stated - judged);
        printf("\nexpectations: %zu met, %zu unmet%s\n", MetCount(replay), UnmetCount(replay), unjudged);
        for (const ExpectationResult& result : replay.expectations) {
            if (!result.met) printf("  unmet: %s\n", FailureText(result).c_str());
        }
    }
    if (!replay.warnings.empty()) {
        printf("\nwarnings: %zu (each said above, once; --strict fails the run on any)\n", replay.warnings.size());
    }
    if (replay.problems.empty()) return;
    printf("\nproblems (%zu):\n", replay.problems.size());
    for (const std::string& problem : replay.problems) printf("  %s\n", problem.c_str());
}

void WriteTrace(const FlightTrace& trace, const std::string& path) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) return;
    std::vector<std::string> names = VarNames();
    // The place of each column's value within a row, found once before the rows are written. It
    // has one entry per column, in the header's order, and -1 for a name the host does not know.
    std::vector<int> index;
    fprintf(file, "frame,time_s,sim_time_s");
    for (const std::string& column : trace.columns) {
        int at = -1;
        for (size_t i = 0; i < names.size(); ++i) at = _stricmp(names[i].c_str(), column.c_str()) == 0 ? int(i) : at;
        index.push_back(at);
        fprintf(file, ",%s", column.c_str());
    }
    fprintf(file, "\n");
    for (size_t f = 0; f < trace.rows.size(); ++f) {
        const FrameRow& row = trace.rows[f];
        fprintf(file, "%zu,%.3f,%.3f", f, row.seconds, row.simSeconds);
        for (int at : index) {
            // A value the row does not hold leaves an empty field. The comma is written all the
            // same, since without it the later values of the line would slide under the wrong
            // headings.
            if (at >= 0 && at < static_cast<int>(row.values.size())) fprintf(file, ",%.10g", row.values[at]);
            else fprintf(file, ",");
        }
        fprintf(file, "\n");
    }
    fclose(file);
}

void WriteBoxes(const FlightTrace& trace, const std::string& path) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) return;
    const std::vector<MessageBoxRecord>& boxes = MessageBoxes();
    const std::vector<FrameRow>& rows = trace.rows;
    // Moves forward only, along with the boxes, by the same rule as WriteBoxes in report_data.cpp:
    // a box belongs to the first row whose count of boxes exceeds its index. A change to one of
    // the two should be made in both, or boxes.txt and run.json will disagree.
    size_t frame = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
        while (frame < rows.size() && rows[frame].boxes <= b) ++frame;
        // When the rows run out, the time is the last row's, or 0 without rows, and the frame
        // printed is the number of rows.
        double seconds = frame < rows.size() ? rows[frame].seconds : (rows.empty() ? 0 : rows.back().seconds);
        fprintf(file, "%.2f s (frame %zu) [%s] %s (flags 0x%X)\n", seconds, frame, boxes[b].caption.c_str(),
                OneLine(boxes[b].text).c_str(), boxes[b].flags);
    }
    fclose(file);
}

void WriteSimConnect(const std::string& path) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) return;
    // Calls in the order they were recorded, then the simulator's events in theirs; the two lists
    // are not merged by time.
    for (const simconnect::Call& call : simconnect::Calls()) {
        fprintf(file, "%s(%s) -> 0x%lX\n", call.function.c_str(), call.args.c_str(),
                static_cast<unsigned long>(call.result));
    }
    for (const simconnect::SimEventRecord& e : simconnect::SimEvents()) {
        fprintf(file, "simulator event %s %lu: %s\n", e.name.c_str(), static_cast<unsigned long>(e.data),
                e.performed ? "performed" : "held back by a client");
    }
    fclose(file);
}

// Each step at the frame it was done in and that frame's time, after the
// time it was written at: the first frame at or after it.
void WriteSteps(const Scenario& scenario, const FlightTrace& trace, const std::string& path) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) return;
    // Lists every mark of the trace, expectations and prints included, where run.json leaves those
    // two out.
    for (const StepMark& mark : trace.steps) {
        fprintf(file, "%.3f s (frame %d, written %s s) line %d: %s\n", scenario.TimeOf(mark.frame), mark.frame,
                SecondsText(mark.step->writtenSeconds).c_str(), mark.step->line, mark.step->text.c_str());
    }
    fclose(file);
}

void WriteSound(const Scenario& scenario, const Replay& replay, const FlightTrace& trace, const std::string& folder) {
    // Without a rate neither WAV file is written. Past this point the channel count must not be 0
    // either, as it divides the samples below.
    if (replay.soundRateHz <= 0) return;
    WriteWav(Join(folder, "sound.wav"), replay.sound, replay.soundChannels, replay.soundRateHz);
    // Positions in sound frames, for the same steps that run.json lists.
    std::vector<int64_t> marks;
    for (const StepMark& mark : trace.steps) {
        StepKind kind = mark.step->kind;
        if (!IsExpectation(kind) && kind != StepKind::Print) {
            // Time to the nearest sound frame: a step done at 1.5 s with a rate of 48000 Hz is
            // marked at frame 72000.
            marks.push_back(llround(scenario.TimeOf(mark.frame) * replay.soundRateHz));
        }
    }
    // The samples are interleaved, so 96000 of them in two channels are 48000 frames. The mark
    // track gets this count and the same rate, so that steps.wav lines up with sound.wav.
    int64_t frames = static_cast<int64_t>(replay.sound.size()) / replay.soundChannels;
    WriteWav(Join(folder, "steps.wav"), MarkTrack(frames, marks, replay.soundRateHz), 1, replay.soundRateHz);
}

// run.json, the picture of the sound and report.html: the page to look at after a run.
void WriteReport(const Scenario& scenario, const Replay& replay, const FlightTrace& trace, const std::string& folder) {
    // Stays empty when there is no sound or its picture fails; ReportJson then writes null for it,
    // and the report is still made.
    std::string picture;
    if (replay.soundRateHz > 0) {
        RunSound sound;
        // Points at the replay's samples without copying them, so the replay has to outlive this
        // object.
        sound.samples = &replay.sound;
        sound.channels = replay.soundChannels;
        sound.rateHz = replay.soundRateHz;
        SpectrogramLayout layout;
        double seconds = static_cast<double>(sound.Frames()) / sound.rateHz;
        if (WriteSpectrogram(Join(folder, "sound.png"), sound, seconds, &layout)) picture = "sound.png";
    }
    // Binary mode, so that newlines reach the disk as they are and the file holds exactly the
    // bytes of the JSON text.
    FILE* file = fopen(Join(folder, "run.json").c_str(), "wb");
    if (file == nullptr) return;
    std::string json = ReportJson(scenario, replay, trace, picture);
    bool written = fwrite(json.data(), 1, json.size(), file) == json.size();
    // The close comes first in the test, so the file is closed even after a short write. It can
    // fail itself, when buffered data does not reach the disk. WriteReportPage reads run.json back
    // from the folder, so the file must be complete and closed before it is called.
    if (fclose(file) != 0 || !written) return;
    std::string error;
    if (!WriteReportPage(folder, &error)) fprintf(stderr, "panelhost: %s\n", error.c_str());
}

}  // namespace

// The values are asked of the host at the moment of printing, not taken from the trace's rows, so
// they are the variables' current ones.
void PrintWatched(const FlightTrace& trace) {
    printf("frame %d:", trace.Frames());
    for (const std::string& name : trace.watch) printf(" %s=%g", name.c_str(), GetVar(name));
    printf("\n");
}

void WriteRunFiles(const RunOptions& options, const Scenario& scenario, const Replay& replay,
                   const FlightTrace& trace) {
    if (options.outFolder.empty()) return;
    const std::string& folder = options.outFolder;
    // Makes the last folder of the path but not its missing parents. The result is not looked at:
    // the call also fails when the folder exists already, and the files are then written into that
    // one.
    CreateDirectoryA(folder.c_str(), nullptr);
    WriteTrace(trace, Join(folder, "trace.csv"));
    WriteBoxes(trace, Join(folder, "boxes.txt"));
    WriteSimConnect(Join(folder, "simconnect.txt"));
    WriteSteps(scenario, trace, Join(folder, "steps.txt"));
    WriteSound(scenario, replay, trace, folder);
    WriteReport(scenario, replay, trace, folder);
}

// Variables, boxes, key events and SimConnect calls are read from the host, so this has to run
// while it still holds the flight's records. Whether or not files were asked for, everything up to
// the expectations is printed.
void ReportRun(const Scenario& scenario, const Replay& replay, const FlightTrace& trace, const RunOptions& options) {
    if (!trace.watch.empty()) PrintWatched(trace);
    printf("\nran %d frames\n", replay.frames);
    printf("\nvariables (%zu):\n", VarNames().size());
    for (const std::string& name : VarNames()) printf("  %-32s %g\n", name.c_str(), GetVar(name));
    printf("\nmessage boxes (%zu):\n", MessageBoxes().size());
    for (const MessageBoxRecord& box : MessageBoxes()) {
        printf("  [%s] %s (flags 0x%X)\n", box.caption.c_str(), OneLine(box.text).c_str(), box.flags);
    }
    printf("\nkey events (%zu):\n", KeyEvents().size());
    for (const KeyEventRecord& key : KeyEvents()) printf("  0x%X %u\n", key.id, key.value);
    ReportSimConnect();
    ReportExpectations(scenario, replay);
    if (options.outFolder.empty()) return;
    // The names repeat what WriteRunFiles and its helpers write, with the sound's files under the
    // same test of the rate; a file added there has to be added here too.
    printf("\nleft in %s: trace.csv, boxes.txt, simconnect.txt, steps.txt%s, run.json\n", options.outFolder.c_str(),
           replay.soundRateHz > 0 ? ", sound.wav, steps.wav, sound.png" : "");
    printf("report: %s\\report.html\n", options.outFolder.c_str());
}

}  // namespace panelhost
