// The lanes of a sound baseline: written from the flight's sound timelines,
// read back a line at a time, and compared change by change. Holds no state.
#include "baseline_lanes.h"

#include <math.h>  // fabs, floor, isfinite
#include <stdio.h>
#include <stdlib.h>  // strtod, strtol
#include <string.h>  // strncmp

#include <algorithm>  // std::sort, std::unique

#include "../../render/directsound_rules.h"  // DS_MIN_RATE_HZ, DS_MAX_RATE_HZ
#include "sound_timeline.h"  // StateAt, FailedAt, RateAt

namespace panelhost {

namespace {

enum { LANE_MAX_REPORTED = 8 };  // differing changes reported a run; the rest are counted
constexpr double LANE_MARK_SECONDS = 0.01;  // a change is shown as one level window from it

const char* STOPPED = "stopped";

// These are the four words ChangeAt can produce. A state added there must be added here too, or
// ReadLaneLine will refuse baselines that LaneLines wrote.
bool KnownState(const std::string& state) {
    return state == "playing" || state == "looping" || state == STOPPED || state == "failed";
}

// A failure hides whatever state the timeline holds at that moment. The rate is looked up only for
// a sounding state and stays 0 when RateAt gives none; it is rounded to the nearest whole hertz,
// so 11024.6 becomes 11025.
LaneChange ChangeAt(const SoundTimeline& sound, double seconds) {
    LaneChange change;
    change.seconds = seconds;
    SoundState state = StateAt(sound, seconds);
    change.state = FailedAt(sound, seconds) ? "failed" : state == SoundState::Once ? "playing"
                                                       : state == SoundState::Loop ? "looping" : STOPPED;
    double rateHz = 0;
    bool sounding = change.state == "playing" || change.state == "looping";
    if (sounding && RateAt(sound, seconds, &rateHz)) change.rateHz = static_cast<long>(floor(rateHz + 0.5));
    return change;
}

// The sound's changes: at each moment its state or its failure changes.
std::vector<LaneChange> SoundChanges(const SoundTimeline& sound) {
    std::vector<double> moments;
    for (const StateChange& change : sound.states) moments.push_back(change.seconds);
    // Both ends of a failure are sampled, because the state underneath may show again once the
    // failure ends.
    for (const TimeSpan& span : sound.failed) moments.insert(moments.end(), {span.from, span.to});
    std::sort(moments.begin(), moments.end());
    moments.erase(std::unique(moments.begin(), moments.end()), moments.end());
    std::vector<LaneChange> changes;
    LaneChange last;
    // A lane is taken to begin stopped at rate 0, so a sound found stopped at its first moment
    // adds no change.
    last.state = STOPPED;
    for (double seconds : moments) {
        LaneChange change = ChangeAt(sound, seconds);
        // The time is not compared, so a moment that leaves state and rate alone is dropped: a
        // stop at 2.5 s inside a failure from 2 s to 3 s still reads as failed. A new rate is
        // noticed only at one of these moments, not between them.
        if (change.state == last.state && change.rateHz == last.rateHz) continue;
        changes.push_back(change);
        last = change;
    }
    return changes;
}

// What a lane shows at a moment: its last change at or before it.
std::string StateOf(const std::vector<LaneChange>& changes, double seconds) {
    std::string state = STOPPED;
    for (const LaneChange& change : changes) {
        // Stopping here relies on the changes being in time order, which SoundChanges and
        // ReadLaneLine both ensure. The tiny slack lets a change at the asked moment count despite
        // floating-point error.
        if (change.seconds > seconds + 1e-9) break;
        state = change.state;
    }
    return state;
}

std::string RateText(long rateHz) { return rateHz > 0 ? " at " + std::to_string(rateHz) + " Hz" : ""; }

std::string SecondsText3(double seconds) {
    char text[32];
    snprintf(text, sizeof(text), "%.3f s", seconds);
    return text;
}

ExpectationResult Difference(const std::string& path, int line, const std::string& key, double from, double to,
                             const std::string& found) {
    ExpectationResult result;
    result.file = path;
    result.line = line;
    result.text = "the lane of " + key + " as its baseline";
    result.kind = "baseline";
    result.sound = key;
    result.moment = false;
    result.fromSeconds = result.atSeconds = result.failedAtSeconds = from;
    // A difference at a single moment would have an empty span, so it is widened by one window: a
    // change at 1.05 s is shown from 1.05 s to 1.06 s.
    result.toSeconds = to > from ? to : from + LANE_MARK_SECONDS;
    result.found = found;
    return result;
}

// One sound's differences: a change matched within the tolerance (and then
// its rate compared), else with the next one of the same state left (moved),
// else missing now or added.
void CompareSound(const std::string& path, int lanesLine, const std::string& key, const std::vector<LaneChange>& then,
                  const std::vector<LaneChange>& now, std::vector<ExpectationResult>* results) {
    // These flags keep each change to one partner at most; whatever is still unmarked after both
    // passes is missing or added.
    std::vector<bool> thenUsed(then.size(), false), nowUsed(now.size(), false);
    // Close pairs are taken first, so that a missing change cannot claim another's partner. With
    // playing at 1 s and 2 s in the baseline and only 2 s now, the first pass pairs the two at 2 s
    // and leaves 1 s missing; pairing by state alone would report 1 s as moved and 2 s as missing.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < then.size(); ++i) {
            for (size_t j = 0; j < now.size() && !thenUsed[i]; ++j) {
                const LaneChange& a = then[i];
                const LaneChange& b = now[j];
                bool nearby = fabs(a.seconds - b.seconds) <= LANE_TOLERANCE_SECONDS;
                if (nowUsed[j] || a.state != b.state || (pass == 0 && !nearby)) continue;
                thenUsed[i] = nowUsed[j] = true;
                // Only the second pass gets here, since the first leaves no close pair of one
                // state unmatched. A change may have moved either way, hence the minimum and
                // maximum for the span. Its rate is not compared as well.
                if (!nearby) {
                    results->push_back(Difference(path, a.line, key, std::min(a.seconds, b.seconds), std::max(a.seconds, b.seconds),
                                                  a.state + " from " + SecondsText3(a.seconds) + " in the baseline, from " +
                                                      SecondsText3(b.seconds) + " now"));
                } else if (a.rateHz != b.rateHz) {
                    results->push_back(Difference(path, a.line, key, b.seconds, b.seconds,
                                                  a.state + " from " + SecondsText3(a.seconds) + RateText(a.rateHz) +
                                                      " in the baseline," + RateText(b.rateHz) + " now"));
                }
            }
        }
    }
    for (size_t i = 0; i < then.size(); ++i) {
        if (thenUsed[i]) continue;
        results->push_back(Difference(path, then[i].line, key, then[i].seconds, then[i].seconds,
                                      then[i].state + " from " + SecondsText3(then[i].seconds) + " in the baseline; now " +
                                          StateOf(now, then[i].seconds) + " then"));
    }
    for (size_t j = 0; j < now.size(); ++j) {
        if (nowUsed[j]) continue;
        // An added change has no line of its own in the baseline, so it is placed at the "lanes"
        // line.
        results->push_back(Difference(path, lanesLine, key, now[j].seconds, now[j].seconds,
                                      now[j].state + " from " + SecondsText3(now[j].seconds) + " now; in the baseline " +
                                          StateOf(then, now[j].seconds) + " then"));
    }
}

}  // namespace

LaneChanges FlightLanes(const std::vector<SoundTimeline>& sounds) {
    LaneChanges lanes;
    for (const SoundTimeline& sound : sounds) {
        std::vector<LaneChange> changes = SoundChanges(sound);
        // Leaving out empty lanes keeps the count in "lanes N" equal to the number of keys a
        // reader collects from the lane lines, which the baseline's reader checks. Should two
        // timelines share a key, the later one replaces the earlier.
        if (!changes.empty()) lanes[sound.sound.key] = changes;
    }
    return lanes;
}

// The map walks its keys in sorted order, so the same lanes give the same text whatever order the
// timelines came in.
std::string LaneLines(const LaneChanges& lanes) {
    std::string text = "lanes " + std::to_string(lanes.size()) + "\n";
    for (const auto& lane : lanes) {
        for (const LaneChange& change : lane.second) {
            char line[192];
            snprintf(line, sizeof(line), "lane %s %.3f %s", lane.first.c_str(), change.seconds, change.state.c_str());
            text += line;
            // The rate is written only when there is one, which gives lines of four or six words,
            // the two shapes ReadLaneLine accepts.
            if (change.rateHz > 0) text += " rate " + std::to_string(change.rateHz);
            text += "\n";
        }
    }
    return text;
}

// The space after the word keeps the "lanes N" header from matching.
bool IsLaneLine(const char* text) { return strncmp(text, "lane ", 5) == 0; }

// Every check comes before the lane is changed, so a refused line leaves `lanes` as it was.
bool ReadLaneLine(const char* text, int lineNumber, LaneChanges* lanes, std::string* error) {
    std::vector<std::string> words = BaselineWords(text);
    LaneChange change;
    change.line = lineNumber;
    bool rated = words.size() == 6 && words[4] == "rate";
    if ((words.size() != 4 && !rated) || words[0] != "lane" || !KnownState(words[3])) {
        *error = "expected lane KEY SECONDS playing|looping|stopped|failed [rate HZ]";
        return false;
    }
    change.state = words[3];
    if (!BaselineNumber(words[2], 0, MAX_SCENARIO_SECONDS, &change.seconds)) {
        char limit[160];
        snprintf(limit, sizeof(limit), "expected the change's time in seconds, from 0 to %.0f (the longest run), not '%s'",
                 MAX_SCENARIO_SECONDS, words[2].c_str());
        *error = limit;
        return false;
    }
    if (rated && !BaselineCount(words[5], DS_MIN_RATE_HZ, DS_MAX_RATE_HZ, &change.rateHz)) {
        *error = "expected a rate of " + std::to_string(DS_MIN_RATE_HZ) + " to " + std::to_string(DS_MAX_RATE_HZ) +
                 " Hz (a whole number), not '" + words[5] + "'";
        return false;
    }
    std::vector<LaneChange>& sound = (*lanes)[words[1]];
    // Equal times are allowed: two changes less than a millisecond apart can be written with the
    // same three decimals.
    if (!sound.empty() && change.seconds < sound.back().seconds) {
        *error = "expected " + words[1] + "'s changes in their order: " + SecondsText3(change.seconds) +
                 " is before its change at " + SecondsText3(sound.back().seconds) + " (line " +
                 std::to_string(sound.back().line) + ")";
        return false;
    }
    sound.push_back(change);
    return true;
}

std::vector<std::string> BaselineWords(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = text;; ++c) {
        // The terminating zero counts as a separator, so the last word is stored before the return
        // below. Runs of separators make no empty words, and a blank line gives an empty list.
        bool end = *c == 0 || *c == ' ' || *c == '\t' || *c == '\r' || *c == '\n';
        if (!end) {
            word.push_back(*c);
            continue;
        }
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (*c == 0) return words;
    }
}

bool BaselineNumber(const std::string& word, double low, double high, double* value) {
    char* end = nullptr;
    double number = strtod(word.c_str(), &end);
    // An empty word needs its own test, as strtod would give 0 for it with nothing left over. The
    // end test refuses "1.5s", and isfinite refuses NaN, which both range comparisons would let
    // through. `value` is written only on success.
    if (word.empty() || *end != 0 || !isfinite(number) || number < low || number > high) return false;
    *value = number;
    return true;
}

bool BaselineCount(const std::string& word, long low, long high, long* value) {
    // Nine digits at most, 999999999, fit even a 32-bit long, so strtol cannot overflow. Allowing
    // digits alone also rules out signs and spaces.
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) return false;
    long number = strtol(word.c_str(), nullptr, 10);
    if (number < low || number > high) return false;
    *value = number;
    return true;
}

std::vector<ExpectationResult> CompareLanes(const std::string& path, int lanesLine, const LaneChanges& then,
                                            const LaneChanges& now) {
    std::vector<ExpectationResult> results;
    // Stands in for the lane of a sound that one side lacks, so CompareSound reports all of the
    // other side's changes as missing or added.
    const std::vector<LaneChange> none;
    for (const auto& lane : then) {
        auto found = now.find(lane.first);
        CompareSound(path, lanesLine, lane.first, lane.second, found == now.end() ? none : found->second, &results);
    }
    for (const auto& lane : now) {
        // Sounds on both sides were compared in the loop above; only those new to this flight are
        // left.
        if (then.find(lane.first) == then.end()) CompareSound(path, lanesLine, lane.first, none, lane.second, &results);
    }
    // Sorting before the cut below means the earliest differences are kept. Being stable, it
    // leaves differences at the same time in the order they were found.
    std::stable_sort(results.begin(), results.end(), [](const ExpectationResult& a, const ExpectationResult& b) {
        return a.fromSeconds < b.fromSeconds;
    });
    if (results.size() > LANE_MAX_REPORTED) {
        // With 11 differences, eight stay and the eighth ends in "(and 3 more changes)". The count
        // has to be taken before the resize.
        size_t more = results.size() - LANE_MAX_REPORTED;
        results.resize(LANE_MAX_REPORTED);
        results.back().found += " (and " + std::to_string(more) + " more changes)";
    }
    return results;
}

}  // namespace panelhost
