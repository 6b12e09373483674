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

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>  // strchr, strerror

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
    long laneCount = 0;       // the sounds it says it keeps lanes of
    int windowsLine = 0;      // its "windows" line; 0: none
    long windowCount = 0;     // the windows it says its levels cover
    LaneChanges lanes;
    int Windows() const { return channels > 0 ? static_cast<int>(db.size() / channels) : 0; }
};

// Why a baseline does not read, and where.
struct Unread {
    int line = 1;
    std::string why;
};

bool Refuse(Unread* unread, int line, const std::string& why) {
    unread->line = line;
    unread->why = why;
    return false;
}

// The longest run's windows: a baseline's levels and its "windows" line cover no more.
const long MAX_WINDOWS = static_cast<long>(MAX_SCENARIO_SECONDS) * LEVEL_WINDOWS_PER_SECOND;

std::string Quoted(const std::vector<std::string>& words, size_t from, size_t count) {
    std::string text;
    for (size_t i = from; i < from + count && i < words.size(); ++i) text += (text.empty() ? "" : " ") + words[i];
    return "'" + text + "'";
}

// FROM TO and a level a channel: a run of windows following on from the last.
bool ReadLevels(const std::vector<std::string>& words, int lineNumber, Fingerprint* fingerprint, Unread* unread) {
    const size_t channels = static_cast<size_t>(fingerprint->channels);
    if (words.size() != 2 + channels) {
        return Refuse(unread, lineNumber, "expected FROM TO and a level for each of its " + std::to_string(channels) +
                                              " channel" + (channels == 1 ? "" : "s") + ", not " + Quoted(words, 0, words.size()));
    }
    double from = 0, to = 0;
    if (!BaselineNumber(words[0], 0, MAX_SCENARIO_SECONDS, &from) || !BaselineNumber(words[1], 0, MAX_SCENARIO_SECONDS, &to)) {
        char what[200];
        snprintf(what, sizeof(what), "expected FROM TO in seconds, from 0 to %.0f (the longest run), not %s",
                 MAX_SCENARIO_SECONDS, Quoted(words, 0, 2).c_str());
        return Refuse(unread, lineNumber, what);
    }
    int first = static_cast<int>(floor(from * LEVEL_WINDOWS_PER_SECOND + 0.5));
    int last = static_cast<int>(floor(to * LEVEL_WINDOWS_PER_SECOND + 0.5));
    if (first != fingerprint->Windows() || last <= first) {
        char what[160];
        snprintf(what, sizeof(what), "expected FROM %.2f (where the line before ends) and a TO after it, not %s",
                 Seconds(fingerprint->Windows()), Quoted(words, 0, 2).c_str());
        return Refuse(unread, lineNumber, what);
    }
    if (fingerprint->windowsLine > 0 && last > fingerprint->windowCount) {
        return Refuse(unread, lineNumber, "expected levels within the " + std::to_string(fingerprint->windowCount) +
                                              " windows of line " + std::to_string(fingerprint->windowsLine) +
                                              ", not to " + words[1] + " s");
    }
    std::vector<double> values(channels);
    for (size_t c = 0; c < channels; ++c) {
        if (!BaselineNumber(words[2 + c], BASELINE_FLOOR_DBFS, 0, &values[c])) {
            char what[160];
            snprintf(what, sizeof(what), "expected a level in dBFS from %.0f (silence) to 0, not '%s'", BASELINE_FLOOR_DBFS,
                     words[2 + c].c_str());
            return Refuse(unread, lineNumber, what);
        }
    }
    for (int w = first; w < last; ++w) {
        fingerprint->db.insert(fingerprint->db.end(), values.begin(), values.end());
        fingerprint->lines.push_back(lineNumber);
    }
    return true;
}

// A header line ("channels 2", "window-ms 10", "windows N", "lanes N") or a
// lane; false, and why, when it does not read. `levels`: it is no header line.
bool ReadHeader(const std::vector<std::string>& words, const char* text, int lineNumber, Fingerprint* fingerprint,
                Unread* unread, bool* levels) {
    const std::string& key = words[0];
    long value = 0;
    bool one = words.size() == 2;
    *levels = false;
    if (key == "channels") {
        if (!one || !BaselineCount(words[1], 1, 2, &value)) return Refuse(unread, lineNumber, "expected channels 1 or 2");
        if (!fingerprint->db.empty()) return Refuse(unread, lineNumber, "expected its channels before its levels");
        fingerprint->channels = static_cast<int>(value);
    } else if (key == "window-ms") {
        if (!one || !BaselineCount(words[1], WINDOW_MS, WINDOW_MS, &value)) {
            return Refuse(unread, lineNumber, "its windows are not " + std::to_string(WINDOW_MS) + " ms");
        }
    } else if (key == "windows") {
        if (!one || !BaselineCount(words[1], 0, MAX_WINDOWS, &fingerprint->windowCount)) {
            return Refuse(unread, lineNumber, "expected windows N, a whole number from 0 to " +
                                                  std::to_string(MAX_WINDOWS) + " (the longest run's), not " +
                                                  Quoted(words, 1, words.size()));
        }
        fingerprint->windowsLine = lineNumber;
    } else if (key == "lanes") {
        if (!one || !BaselineCount(words[1], 0, MAX_WINDOWS, &fingerprint->laneCount)) {
            return Refuse(unread, lineNumber, "expected lanes N, the number of sounds whose lanes follow");
        }
        fingerprint->lanesLine = lineNumber;
    } else if (IsLaneLine(text)) {
        std::string why;
        if (!ReadLaneLine(text, lineNumber, &fingerprint->lanes, &why)) return Refuse(unread, lineNumber, why);
    } else {
        *levels = true;
    }
    return true;
}

// What the file says of itself holds: its levels cover the windows it
// names, its lanes the sounds it counts.
bool Whole(const Fingerprint& fingerprint, Unread* unread) {
    if (fingerprint.windowsLine > 0 && fingerprint.Windows() != fingerprint.windowCount) {
        return Refuse(unread, fingerprint.windowsLine, "its levels cover " + std::to_string(fingerprint.Windows()) +
                                                           " windows, not the " + std::to_string(fingerprint.windowCount) +
                                                           " it names");
    }
    if (fingerprint.lanesLine > 0 && static_cast<long>(fingerprint.lanes.size()) != fingerprint.laneCount) {
        return Refuse(unread, fingerprint.lanesLine, "its lane lines are of " + std::to_string(fingerprint.lanes.size()) +
                                                         " sounds, not the " + std::to_string(fingerprint.laneCount) +
                                                         " it names");
    }
    return true;
}

// Every number a baseline holds is finite and within its range, its levels
// follow on and its lanes' changes come in order: a file that is not so is
// refused at its line rather than compared.
bool ReadFingerprint(const std::string& path, Fingerprint* fingerprint, Unread* unread) {
    FILE* file = OpenFile(path, "r");
    if (file == nullptr) return Refuse(unread, 1, std::string("cannot read it: ") + strerror(errno));
    char line[512];
    int number = 0;
    bool read = true;
    while (read && fgets(line, sizeof(line), file)) {
        ++number;
        if (strchr(line, '\n') == nullptr && !feof(file)) {
            read = Refuse(unread, number, "a line longer than " + std::to_string(sizeof(line) - 2) + " characters");
            break;
        }
        std::vector<std::string> words = BaselineWords(line);
        if (words.empty() || words[0][0] == '#') continue;
        bool levels = false;
        read = ReadHeader(words, line, number, fingerprint, unread, &levels);
        if (!read || !levels) continue;
        if (fingerprint->channels < 1) read = Refuse(unread, number, "expected a channels line before its levels");
        else read = ReadLevels(words, number, fingerprint, unread);
    }
    fclose(file);
    return read && Whole(*fingerprint, unread);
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
    FILE* file = OpenFile(path, "wb");
    bool written = file != nullptr && fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && fclose(file) != 0) written = false;
    if (!written) *error = "cannot write the baseline " + path + ": " + strerror(errno);
    return written;
}

std::vector<ExpectationResult> CompareWithBaseline(const std::string& path, const SoundLevels& levels,
                                                   const std::vector<SoundTimeline>& sounds, double toleranceDb) {
    Fingerprint then;
    Unread unread;
    double nowSeconds = Seconds(levels.Windows());
    if (!ReadFingerprint(path, &then, &unread)) {
        ExpectationResult result = Verdict(path, nowSeconds);
        result.line = unread.line;
        result.found = "the baseline does not read: " + unread.why;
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
