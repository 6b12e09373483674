// Writing a render's fingerprint and comparing a render with one. The file:
//   # comment lines
//   channels 2
//   window-ms 10
//   windows 1500
//   lanes 2               the sounds whose lanes follow (a file without it,
//                         of before lanes were kept, compares its levels alone)
//   lane KEY T STATE [rate HZ]   a change of a sound's lane (baseline_lanes.h)
//   FROM TO LEFT RIGHT    a run of windows [FROM, TO) in seconds, each
//                         channel's level in dBFS (BASELINE_FLOOR_DBFS: silence)
// Holds no state.
#include "sound_baseline.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>  // strtod

#include "../../render/render_levels.h"
#include "../whole_files.h"  // OpenFile
#include "baseline_lanes.h"

namespace panelhost {

namespace {

enum { WINDOW_MS = 1000 / LEVEL_WINDOWS_PER_SECOND };

double WindowDb(const SoundLevels& levels, int window, int channel) {
    double rms = WindowRms(levels, window, channel);
    double db = rms > 0 ? 20.0 * log10(rms) : BASELINE_FLOOR_DBFS;
    if (db < BASELINE_FLOOR_DBFS) db = BASELINE_FLOOR_DBFS;
    return floor(db / BASELINE_STEP_DB + 0.5) * BASELINE_STEP_DB;
}

double Seconds(int window) { return static_cast<double>(window) / LEVEL_WINDOWS_PER_SECOND; }

// The baseline as read: each window's levels, and the file's line of each window's run.
struct Fingerprint {
    int channels = 0;
    std::vector<double> db;   // [window * channels + channel]
    std::vector<int> lines;   // [window]
    int lanesLine = 0;        // its "lanes" line; 0: it keeps no lanes
    LaneChanges lanes;
    int Windows() const { return channels > 0 ? static_cast<int>(db.size() / channels) : 0; }
};

bool ReadLine(const char* text, int lineNumber, Fingerprint* fingerprint, std::string* error) {
    char* end = nullptr;
    double from = strtod(text, &end);
    double to = strtod(end, &end);
    std::vector<double> values;
    for (int c = 0; c < fingerprint->channels; ++c) {
        char* next = nullptr;
        values.push_back(strtod(end, &next));
        if (next == end) break;
        end = next;
    }
    int first = static_cast<int>(floor(from * LEVEL_WINDOWS_PER_SECOND + 0.5));
    int last = static_cast<int>(floor(to * LEVEL_WINDOWS_PER_SECOND + 0.5));
    if (static_cast<int>(values.size()) != fingerprint->channels || first != fingerprint->Windows() || last <= first) {
        *error = "line " + std::to_string(lineNumber) + ": expected FROM TO and a level a channel, following on";
        return false;
    }
    for (int w = first; w < last; ++w) {
        fingerprint->db.insert(fingerprint->db.end(), values.begin(), values.end());
        fingerprint->lines.push_back(lineNumber);
    }
    return true;
}

bool ReadFingerprint(const std::string& path, Fingerprint* fingerprint, std::string* error) {
    FILE* file = OpenFile(path, "r");
    if (file == nullptr) {
        *error = "cannot read it";
        return false;
    }
    char line[512];
    int number = 0;
    bool read = true;
    while (read && fgets(line, sizeof(line), file)) {
        ++number;
        if (line[0] == '#' || line[0] == '\n' || line[0] == '\r') continue;
        int value = 0;
        if (sscanf(line, "channels %d", &value) == 1) fingerprint->channels = value;
        else if (sscanf(line, "window-ms %d", &value) == 1) read = value == WINDOW_MS || (*error = "its windows are not 10 ms", false);
        else if (sscanf(line, "windows %d", &value) == 1) continue;
        else if (sscanf(line, "lanes %d", &value) == 1) fingerprint->lanesLine = number;
        else if (IsLaneLine(line)) read = ReadLaneLine(line, number, &fingerprint->lanes, error);
        else if (fingerprint->channels < 1 || fingerprint->channels > 2) read = (*error = "no channels line before its levels", false);
        else read = ReadLine(line, number, fingerprint, error);
    }
    fclose(file);
    return read;
}

double SpanDb(const std::vector<double>& dbs) {
    double power = 0;
    for (double db : dbs) power += pow(10.0, db / 10.0);
    double mean = power / (dbs.empty() ? 1 : dbs.size());
    double db = 10.0 * log10(mean);
    return db < BASELINE_FLOOR_DBFS ? BASELINE_FLOOR_DBFS : db;
}

std::string LevelText(double db) {
    char text[32];
    if (db <= BASELINE_FLOOR_DBFS) snprintf(text, sizeof(text), "silence (below %.0f dBFS)", BASELINE_FLOOR_DBFS);
    else snprintf(text, sizeof(text), "%.1f dBFS", db);
    return text;
}

ExpectationResult Verdict(const std::string& path, double toSeconds) {
    ExpectationResult result;
    result.file = path;
    result.line = 1;
    result.text = "the sound as its baseline";
    result.kind = "baseline";
    result.moment = false;
    result.fromSeconds = 0;
    result.toSeconds = toSeconds;
    return result;
}

struct Span {
    int channel, from, to;
};

// The spans of more than BASELINE_SPAN_SECONDS where a channel differs by more than the tolerance.
std::vector<Span> DifferingSpans(const Fingerprint& then, const SoundLevels& now, int windows, double toleranceDb) {
    std::vector<Span> spans;
    int shortest = static_cast<int>(floor(BASELINE_SPAN_SECONDS * LEVEL_WINDOWS_PER_SECOND + 0.5)) + 1;
    for (int c = 0; c < then.channels; ++c) {
        int start = -1;
        for (int w = 0; w <= windows; ++w) {
            bool differs = w < windows && fabs(WindowDb(now, w, c) - then.db[static_cast<size_t>(w) * then.channels + c]) > toleranceDb;
            if (differs && start < 0) start = w;
            if (differs || start < 0) continue;
            if (w - start >= shortest) spans.push_back({c, start, w});
            start = -1;
        }
    }
    return spans;
}

ExpectationResult SpanVerdict(const std::string& path, const Fingerprint& then, const SoundLevels& now, const Span& span) {
    ExpectationResult result = Verdict(path, Seconds(span.to));
    std::vector<double> before, after;
    for (int w = span.from; w < span.to; ++w) {
        before.push_back(then.db[static_cast<size_t>(w) * then.channels + span.channel]);
        after.push_back(WindowDb(now, w, span.channel));
    }
    result.line = then.lines[static_cast<size_t>(span.from)];
    result.fromSeconds = result.atSeconds = Seconds(span.from);
    result.channel = then.channels == 1 ? "both" : span.channel == 0 ? "left" : "right";
    char found[256];
    snprintf(found, sizeof(found), "from %.2f s to %.2f s on the %s: %s in the baseline, %s now",
             Seconds(span.from), Seconds(span.to), then.channels == 1 ? "channel" : result.channel.c_str(),
             LevelText(SpanDb(before)).c_str(), LevelText(SpanDb(after)).c_str());
    result.found = found;
    return result;
}

// The levels' differences, unmet each; none when the render is as its baseline.
std::vector<ExpectationResult> CompareLevels(const std::string& path, const Fingerprint& then, const SoundLevels& levels,
                                             double toleranceDb) {
    double nowSeconds = Seconds(levels.Windows());
    if (then.channels != levels.channels || then.Windows() != levels.Windows()) {
        ExpectationResult result = Verdict(path, nowSeconds);
        char found[200];
        snprintf(found, sizeof(found), "the render is %.2f s of %d channel%s, its baseline %.2f s of %d", nowSeconds,
                 levels.channels, levels.channels == 1 ? "" : "s", Seconds(then.Windows()), then.channels);
        result.found = found;
        return {result};
    }
    std::vector<Span> spans = DifferingSpans(then, levels, levels.Windows(), toleranceDb);
    std::vector<ExpectationResult> results;
    for (size_t i = 0; i < spans.size() && i < BASELINE_MAX_SPANS; ++i) results.push_back(SpanVerdict(path, then, levels, spans[i]));
    if (spans.size() > BASELINE_MAX_SPANS) {
        results.back().found += " (and " + std::to_string(spans.size() - BASELINE_MAX_SPANS) + " more spans)";
    }
    return results;
}

}  // namespace

std::string BaselineText(const SoundLevels& levels, const std::vector<SoundTimeline>& sounds,
                         const std::string& scenarioName) {
    char line[160];
    std::string text = "# The sound baseline of " + scenarioName +
                       ": each sound's lane (its state changes: lane KEY SECONDS STATE [rate HZ]),\n"
                       "# then each channel's level in dBFS, per 10 ms window of its render (FROM TO, in seconds,\n"
                       "# for a run of equal windows). Written by panelhost test --update-baselines; a later run\n"
                       "# fails where a lane's change is missing, added or moved by more than 50 ms, or a level\n"
                       "# differs from it by more than the tolerance for more than 50 ms.\n";
    snprintf(line, sizeof(line), "channels %d\nwindow-ms %d\nwindows %d\n", levels.channels, WINDOW_MS, levels.Windows());
    text += line;
    text += LaneLines(FlightLanes(sounds));
    int windows = levels.Windows();
    for (int start = 0; start < windows;) {
        int end = start + 1;
        for (; end < windows; ++end) {
            bool same = true;
            for (int c = 0; c < levels.channels && same; ++c) same = WindowDb(levels, end, c) == WindowDb(levels, start, c);
            if (!same) break;
        }
        int written = snprintf(line, sizeof(line), "%.2f %.2f", Seconds(start), Seconds(end));
        for (int c = 0; c < levels.channels && written > 0 && written < static_cast<int>(sizeof(line)); ++c) {
            written += snprintf(line + written, sizeof(line) - written, " %.1f", WindowDb(levels, start, c));
        }
        text += line;
        text += "\n";
        start = end;
    }
    return text;
}

bool WriteBaseline(const std::string& path, const SoundLevels& levels, const std::vector<SoundTimeline>& sounds,
                   const std::string& scenarioName, std::string* error) {
    std::string text = BaselineText(levels, sounds, scenarioName);
    FILE* file = OpenFile(path, "wb");
    bool written = file != nullptr && fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && fclose(file) != 0) written = false;
    if (!written) *error = "cannot write the baseline " + path;
    return written;
}

std::vector<ExpectationResult> CompareWithBaseline(const std::string& path, const SoundLevels& levels,
                                                   const std::vector<SoundTimeline>& sounds, double toleranceDb) {
    Fingerprint then;
    std::string error;
    double nowSeconds = Seconds(levels.Windows());
    if (!ReadFingerprint(path, &then, &error)) {
        ExpectationResult result = Verdict(path, nowSeconds);
        result.found = "the baseline does not read: " + error;
        return {result};
    }
    std::vector<ExpectationResult> results = CompareLevels(path, then, levels, toleranceDb);
    if (then.lanesLine > 0) {
        std::vector<ExpectationResult> lanes = CompareLanes(path, then.lanesLine, then.lanes, FlightLanes(sounds));
        results.insert(results.end(), lanes.begin(), lanes.end());
    }
    if (results.empty()) {
        ExpectationResult result = Verdict(path, nowSeconds);
        result.met = true;
        results.push_back(result);
    }
    return results;
}

}  // namespace panelhost
