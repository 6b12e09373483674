// Each sound of the INI as the module played it over a flight
// (SoundTimeline, in run_records.h), derived in this one place from the
// module's DirectSound calls, the render's one-shot ends and the flight's
// trace and steps: when it plays once, loops or rests, when it failed, its
// volume, pan and rate, what of it the flight went through (its coverage)
// and, for sounds that name one file, where their buffer played for another. The sound expectations, the report page's lanes and a suite's
// coverage all read these records. Holds no state.
//
// A buffer speaks for every sound whose file it was made for: sounds that
// share a file share one buffer in the module, and so one lane of states.
// Their coverage is each sound's own: what its control variable asked of it.
#pragma once

#include <vector>

#include "../module_config.h"  // ConfigSounds
#include "../run_records.h"    // FlightTrace, SoundTimeline

namespace panelhost {

const char* StateName(SoundState state);  // "rest", "once", "loop"

// The INI's sounds over the flight of the scenario just flown, read while
// the host still holds its records; the scenario's end closes a failure
// that lasts to it.
std::vector<SoundTimeline> SoundTimelines(const ConfigSounds& config, const FlightTrace& trace,
                                          const Scenario& scenario);

// The sound's state at a moment (the last change at or before it).
SoundState StateAt(const SoundTimeline& sound, double seconds);
// Whether its control variable showed the error flag at that moment.
bool FailedAt(const SoundTimeline& sound, double seconds);
// Its rate at that moment; false when it had no buffer yet.
bool RateAt(const SoundTimeline& sound, double seconds, double* rateHz);

}  // namespace panelhost
