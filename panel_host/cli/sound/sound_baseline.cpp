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
    FILE* file = fopen(path.c_str(), "r");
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

bool Sounding(const std::string& state) { return state == "playing" || state == "looping"; }

// The sounds whose lane plays (once or looping) at some moment of [from, to), by key.
std::vector<std::string> PlayingIn(const LaneChanges& lanes, double from, double to) {
    std::vector<std::string> keys;
    for (const auto& lane : lanes) {
        bool playing = false;  // in the state it stood in as the span began, or one it took within it
        for (const LaneChange& change : lane.second) {
            if (change.seconds >= to) break;
            if (change.seconds <= from) playing = Sounding(change.state);
            else playing = playing || Sounding(change.state);
        }
        if (playing) keys.push_back(lane.first);
    }
    return keys;
}

// "Sound03 (demo_engine), Sound04"; "none" for no sound.
std::string SoundsText(const std::vector<std::string>& keys, const std::vector<SoundTimeline>& sounds) {
    std::string text;
    for (const std::string& key : keys) {
        std::string name = key;
        for (const SoundTimeline& sound : sounds) {
            if (sound.sound.key == key && !sound.sound.control.empty()) name += " (" + sound.sound.control + ")";
        }
        text += (text.empty() ? "" : ", ") + name;
    }
    return text.empty() ? "none" : text;
}

// Which sounds played in the span, in the baseline (where it keeps lanes) and now.
std::string PlayingText(const Fingerprint& then, const std::vector<SoundTimeline>& sounds, double from, double to) {
    std::vector<std::string> now = PlayingIn(FlightLanes(sounds), from, to);
    if (then.lanesLine == 0) return "; playing now: " + SoundsText(now, sounds);
    std::vector<std::string> before = PlayingIn(then.lanes, from, to);
    if (before == now) return now.empty() ? "; no sound playing then or now" : "; playing then and now: " + SoundsText(now, sounds);
    return "; playing in the baseline: " + SoundsText(before, sounds) + "; now: " + SoundsText(now, sounds);
}

enum { SPAN_LINES_LISTED = 4 };  // the baseline lines a difference quotes one by one; beyond, their range

// The baseline's own lines over the span and each one's level on the channel:
// "-21.0 dBFS (line 13), -26.5 dBFS (line 14)", or for many lines their range.
std::string BaselineLinesText(const Fingerprint& then, const Span& span) {
    std::vector<int> lines;
    std::vector<double> levels;
    for (int w = span.from; w < span.to; ++w) {
        int line = then.lines[static_cast<size_t>(w)];
        if (!lines.empty() && lines.back() == line) continue;
        lines.push_back(line);
        levels.push_back(then.db[static_cast<size_t>(w) * then.channels + span.channel]);
    }
    std::string text;
    if (lines.size() <= SPAN_LINES_LISTED) {
        for (size_t i = 0; i < lines.size(); ++i) {
            text += (i == 0 ? "" : ", ") + LevelText(levels[i]) + " (line " + std::to_string(lines[i]) + ")";
        }
        return text;
    }
    double lowest = levels[0], highest = levels[0];
    for (double level : levels) lowest = level < lowest ? level : lowest, highest = level > highest ? level : highest;
    return LevelText(lowest) + " to " + LevelText(highest) + " (lines " + std::to_string(lines.front()) + " to " +
           std::to_string(lines.back()) + ")";
}

ExpectationResult SpanVerdict(const std::string& path, const Fingerprint& then, const SoundLevels& now,
                              const std::vector<SoundTimeline>& sounds, const Span& span) {
    ExpectationResult result = Verdict(path, Seconds(span.to));
    std::vector<double> after;
    for (int w = span.from; w < span.to; ++w) after.push_back(WindowDb(now, w, span.channel));
    result.line = then.lines[static_cast<size_t>(span.from)];
    result.fromSeconds = result.atSeconds = Seconds(span.from);
    result.channel = then.channels == 1 ? "both" : span.channel == 0 ? "left" : "right";
    char found[128];
    snprintf(found, sizeof(found), "from %.2f s to %.2f s on the %s: ", Seconds(span.from), Seconds(span.to),
             then.channels == 1 ? "channel" : result.channel.c_str());
    result.found = found + BaselineLinesText(then, span) + " in the baseline, " + LevelText(SpanDb(after)) + " now" +
                   PlayingText(then, sounds, Seconds(span.from), Seconds(span.to));
    return result;
}

// The levels' differences, unmet each; none when the render is as its baseline.
std::vector<ExpectationResult> CompareLevels(const std::string& path, const Fingerprint& then, const SoundLevels& levels,
                                             const std::vector<SoundTimeline>& sounds, double toleranceDb) {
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
    for (size_t i = 0; i < spans.size() && i < BASELINE_MAX_SPANS; ++i) results.push_back(SpanVerdict(path, then, levels, sounds, spans[i]));
    if (spans.size() > BASELINE_MAX_SPANS) {
        results.back().found += " (and " + std::to_string(spans.size() - BASELINE_MAX_SPANS) + " more spans)";
    }
    return results;
}

// A met comparison's margin: the window whose level differs most from its baseline's.
std::string LargestDifference(const Fingerprint& then, const SoundLevels& now) {
    double largest = 0;
    int window = -1, channel = 0;
    for (int w = 0; w < then.Windows(); ++w) {
        for (int c = 0; c < then.channels; ++c) {
            double difference = fabs(WindowDb(now, w, c) - then.db[static_cast<size_t>(w) * then.channels + c]);
            if (difference > largest) largest = difference, window = w, channel = c;
        }
    }
    if (window < 0) return "every window's level as in the baseline";
    char text[160];
    snprintf(text, sizeof(text), "the largest difference of a window's level: %.1f dB at %.2f s%s", largest,
             Seconds(window), then.channels == 1 ? "" : channel == 0 ? " on the left" : " on the right");
    return text;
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
    FILE* file = fopen(path.c_str(), "wb");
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
    std::vector<ExpectationResult> results = CompareLevels(path, then, levels, sounds, toleranceDb);
    if (then.lanesLine > 0) {
        std::vector<ExpectationResult> lanes = CompareLanes(path, then.lanesLine, then.lanes, FlightLanes(sounds));
        results.insert(results.end(), lanes.begin(), lanes.end());
    }
    if (results.empty()) {
        ExpectationResult result = Verdict(path, nowSeconds);
        result.met = true;
        result.found = LargestDifference(then, levels) + (then.lanesLine > 0 ? "; every lane's change as in the baseline" : "");
        results.push_back(result);
    }
    return results;
}

}  // namespace panelhost
