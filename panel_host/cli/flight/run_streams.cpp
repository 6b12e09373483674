// A flight's streams: the render's sink writing sound.wav once the module
// made a sound device, drawing the picture and keeping the samples where
// asked. Holds no state beyond the streams it is given.
#include "run_streams.h"

#include <windows.h>

#include <stdlib.h>  // strtoull

#include "../../directsound/fake_dsound.h"  // CountDsCalls: whether the module made a device
#include "../../render/sound_render.h"
#include "../text_encoding.h"  // Widen
#include "../whole_files.h"    // JoinPath, RemoveFile

namespace panelhost {

const char* const WAV_PLAIN_LIMIT_VARIABLE = "KX4_TEST_WAV_PLAIN_LIMIT";

namespace {

// sound.wav from the run's 0 s: what was rendered before is silence, since
// nothing plays without a device.
void OpenSound(FlightStreams* streams) {
    const RenderFormat format = CurrentRenderFormat();
    streams->opened = true;
    // A file that cannot be made is said with the flight's other files; the flight goes on.
    if (streams->wav.Open(streams->wavPath, format.channels, static_cast<int>(format.rateHz), streams->expectedFrames)) {
        streams->wav.AppendSilence(streams->framesBefore);
    }
}

void Sink(const int16_t* samples, uint32_t frames, void* context) {
    FlightStreams* streams = static_cast<FlightStreams*>(context);
    const int channels = CurrentRenderFormat().channels;
    if (streams->writing && !streams->opened && CountDsCalls(DsCall::Create) > 0) OpenSound(streams);
    if (streams->opened) streams->wav.Append(samples, frames);
    else streams->framesBefore += frames;
    streams->picture.Add(samples, frames, channels);
    if (streams->keep) streams->keep->insert(streams->keep->end(), samples, samples + static_cast<size_t>(frames) * channels);
}

}  // namespace

void OpenFlightStreams(FlightStreams* streams, const RunOptions& options, double seconds, std::vector<int16_t>* keep) {
    const RenderFormat format = CurrentRenderFormat();
    streams->keep = keep;
    streams->picture.Begin(static_cast<int>(format.rateHz), format.channels, seconds);
    streams->writing = !options.outFolder.empty();
    streams->opened = false;
    streams->framesBefore = 0;
    streams->expectedFrames = static_cast<uint64_t>(seconds > 0 ? seconds * format.rateHz : 0);
    char limit[32] = "";
    DWORD length = GetEnvironmentVariableA(WAV_PLAIN_LIMIT_VARIABLE, limit, sizeof(limit));
    WavStream::SetPlainLimitForTests(length > 0 && length < sizeof(limit) ? strtoull(limit, nullptr, 10) : 0);
    if (streams->writing) {
        CreateDirectoryW(Widen(options.outFolder).c_str(), nullptr);
        streams->wavPath = JoinPath(options.outFolder, "sound.wav");
        // An earlier run's sound is not this one's.
        RemoveFile(streams->wavPath);
    }
    StreamRender(Sink, streams);
}

void CloseFlightStreams(FlightStreams* streams, bool discard) {
    StreamRender(nullptr, nullptr);
    if (!streams->writing) return;
    // A device made in the last frame: the run's sound is its silence.
    if (!streams->opened && !discard) OpenSound(streams);
    if (streams->opened) streams->wav.Close();
}

}  // namespace panelhost
