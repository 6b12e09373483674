// A scenario's sound baseline: a small text file of its render's fingerprint
// (each sound lane's state changes, baseline_lanes.h; per channel, the level
// of each 10 ms window in dB, a run of equal windows on one line) that a
// later run's render and lanes are compared with. Holds no state.
#pragma once

#include <string>
#include <vector>

#include "../run_records.h"

namespace panelhost {

constexpr double BASELINE_STEP_DB = 0.5;       // levels are kept to this: steady sound is one line
constexpr double BASELINE_FLOOR_DBFS = -80.0;  // quieter counts as silence, in the file and the comparison
constexpr double BASELINE_SPAN_SECONDS = 0.05; // a difference must last longer than this to count
enum { BASELINE_MAX_SPANS = 8 };               // reported a run; the rest are counted

// The fingerprint of a render and the flight's sounds as the baseline file holds it.
std::string BaselineText(const SoundLevels& levels, const std::vector<SoundTimeline>& sounds,
                         const std::string& scenarioName);
// False, and why in `error`, when the file cannot be written.
bool WriteBaseline(const std::string& path, const SoundLevels& levels, const std::vector<SoundTimeline>& sounds,
                   const std::string& scenarioName, std::string* error);

// The comparison of a render and its sounds with the baseline at `path`: one
// met "baseline" expectation when no level differs by more than toleranceDb
// for longer than BASELINE_SPAN_SECONDS and (where the baseline keeps lanes)
// every lane's change is there within LANE_TOLERANCE_SECONDS (its found
// the largest difference of a window); else one unmet a span and channel,
// naming it, the baseline's own lines over it with each one's level, the
// level now and the sounds playing in it then and now (its file:line the
// baseline's line where the span starts), and one unmet a lane's change
// that differs (naming the sound, when, and what then and now). A baseline
// that does not read is one unmet expectation saying why.
std::vector<ExpectationResult> CompareWithBaseline(const std::string& path, const SoundLevels& levels,
                                                   const std::vector<SoundTimeline>& sounds, double toleranceDb);

}  // namespace panelhost
