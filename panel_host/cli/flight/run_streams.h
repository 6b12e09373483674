// What a flight writes as the render makes its sound, so that a run's memory
// does not grow with its length: sound.wav from the render's sink (from the
// frame the module made a sound device: a module that makes none, such as a
// systems gauge, leaves none, nor the hours of silence it would hold), the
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

// Tests only: the most sound a plain WAV file takes before it is written
// as RF64, in bytes (so that a test needs no 4 GB of it).
extern const char* const WAV_PLAIN_LIMIT_VARIABLE;

struct FlightStreams {
    WavStream wav;                 // open while the flight writes sound.wav
    bool writing = false;          // the flight has an out folder
    bool opened = false;           // sound.wav is open: the module made a sound device
    std::string wavPath;
    uint64_t expectedFrames = 0;   // the flight's length at the render's rate
    uint64_t framesBefore = 0;     // rendered before it was opened: silence
    SpectrogramBuilder picture;
    std::vector<int16_t>* keep = nullptr;  // the replay's samples, when the options keep them
};

// Hands the render's timeline to the streams from now on: sound.wav in the
// out folder (none without one) and the picture of a flight of `seconds`.
void OpenFlightStreams(FlightStreams* streams, const RunOptions& options, double seconds, std::vector<int16_t>* keep);
// The render hands its timeline to nobody again; sound.wav's sizes are
// mended. With `discard` (a module that made no sound device) there is none.
void CloseFlightStreams(FlightStreams* streams, bool discard);

}  // namespace panelhost
