// Each sound's own level as it plays, for its strip's meter: the peak of the
// samples its buffer played since the last look, at the gain its volume and
// pan give the louder channel (the render mixes every voice into one sum,
// so a sound's share is read from its voice, not from the mix). Read from
// the render's voices, never changing them. State: where each voice stood
// at the last look.
#pragma once

#include <map>
#include <string>

namespace panelhost {

enum { METER_SILENCE_DB = -100 };  // what a sound at rest shows

class VoiceMeters {
public:
    // A new timeline: every voice read afresh.
    void Reset() { lastFrame_.clear(); }
    // Looks at every voice once (after a frame is rendered): the peak of
    // each, by the file its buffer was made for (upper case), in dBFS.
    std::map<std::string, double> Look();

private:
    std::map<int, long long> lastFrame_;  // by buffer number: the source frame it stood at
};

}  // namespace panelhost
