// The real sound module asked to load every sound of a configuration, as a
// panel's preload command does, on the host's DirectSound rendered as a run
// plays: the same with or without an audio device, and refusing what a run
// refuses. What it showed is kept by sound.
#pragma once

#include <string>
#include <vector>

#include "../module_config.h"  // TakenSound

namespace panelhost {

struct PreloadSound {
    bool asked = false;   // it has a control variable to ask it by
    bool loaded = false;  // a buffer holds its file and the module showed nothing
    std::vector<std::string> boxes;  // the module's boxes while it loaded the sound
};

struct Preload {
    std::string error;                     // why the module did not run; empty: it did
    unsigned long loadCode = 0;            // the system's code when Windows did not load it
    std::vector<std::string> moduleBoxes;  // shown as it read the file and brought its devices up
    std::vector<PreloadSound> sounds;      // in the order asked
    int loadedCount = 0;
};

// Each sound is asked in turn through its control variable. A sound whose
// control variable an earlier sound also has is not loaded by it (the
// earlier one takes the command), and is counted as not loaded.
Preload PreloadSounds(const std::string& modulePath, const std::string& ini, const std::vector<TakenSound>& sounds);

}  // namespace panelhost
