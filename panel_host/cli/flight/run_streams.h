// What a flight writes as the render makes its sound, so that a run's memory
// does not grow with its length: sound.wav from the render's sink, the
// spectrogram drawn as the sound comes, and (for tests that compare them)
// the samples kept. State: the flight's open streams.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "../../render/wav_stream.h"
#include "../report/spectrogram.h"
#include "../run_records.h"

namespace panelhost {

struct FlightStreams {
    WavStream wav;                 // open while the flight writes sound.wav
    bool writing = false;
    SpectrogramBuilder picture;
    std::vector<int16_t>* keep = nullptr;  // the replay's samples, when the options keep them
};

// Hands the render's timeline to the streams from now on: sound.wav in the
// out folder (none without one) and the picture of a flight of `seconds`.
void OpenFlightStreams(FlightStreams* streams, const RunOptions& options, double seconds, std::vector<int16_t>* keep);
// The render hands its timeline to nobody again; sound.wav's sizes are
// mended. With `discard` (a module that made no sound device) it is removed.
void CloseFlightStreams(FlightStreams* streams, bool discard);

}  // namespace panelhost
