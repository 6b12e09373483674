// The lanes of a sound baseline: each sound's states over the flight as
// lines of their own ("lane Sound03 1.050 looping rate 11025"), read back
// and compared with a later flight's lanes. Holds no state.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "../run_records.h"  // SoundTimeline, ExpectationResult

namespace panelhost {

// A state change moved by no more than this is the same change: the level
// part's shortest difference, a little less than a frame at 18 frames a second.
constexpr double LANE_TOLERANCE_SECONDS = 0.05;

// One change of a sound's lane: playing (once), looping, stopped or failed
// (its control variable shows the error flag), and the rate it plays at.
struct LaneChange {
    double seconds = 0;
    std::string state;
    long rateHz = 0;  // playing and looping only; else 0
    int line = 0;     // the baseline's line, when read from one
};
// The changes of each sound, by its key, as a baseline keeps them.
typedef std::map<std::string, std::vector<LaneChange>> LaneChanges;

// The flight's lanes: each sound's changes from the stopped state at 0 s,
// a sound that never left it none.
LaneChanges FlightLanes(const std::vector<SoundTimeline>& sounds);
// "lanes N" (the sounds with changes), then a line a change, sound by sound.
std::string LaneLines(const LaneChanges& lanes);
// Whether a baseline's line is a lane line ("lane ...").
bool IsLaneLine(const char* text);
// A "lane KEY SECONDS STATE [rate HZ]" line into `lanes`; false, and why in
// `error`, when it does not read: SECONDS a finite number within the longest
// run and not before the sound's last change, HZ a whole number DirectSound
// plays at.
bool ReadLaneLine(const char* text, int lineNumber, LaneChanges* lanes, std::string* error);

// [SECTION] A baseline's words, read strictly by both its parts

// The line's words, split at spaces and tabs, its line break dropped.
std::vector<std::string> BaselineWords(const char* text);
// A decimal number, the whole word, finite and from `low` to `high`.
bool BaselineNumber(const std::string& word, double low, double high, double* value);
// A whole number in decimal digits, the whole word, from `low` to `high`.
bool BaselineCount(const std::string& word, long low, long high, long* value);

// The unmet "baseline" expectations of the lanes that differ, a change at a
// time: one missing now, one added, one moved by more than the tolerance or
// at another rate, each naming the sound, the moment and what was then and
// now. `path` and `lanesLine` (the "lanes" line) place an added change.
std::vector<ExpectationResult> CompareLanes(const std::string& path, int lanesLine, const LaneChanges& then,
                                            const LaneChanges& now);

}  // namespace panelhost
