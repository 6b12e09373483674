// A flight's streams: the render's sink writing sound.wav, drawing the
// picture and keeping the samples where asked. Holds no state beyond the
// streams it is given.
#include "run_streams.h"

#include <windows.h>

#include "../../render/sound_render.h"
#include "../text_encoding.h"  // Widen
#include "../whole_files.h"    // JoinPath, RemoveFile

namespace panelhost {

namespace {

void Sink(const int16_t* samples, uint32_t frames, void* context) {
    FlightStreams* streams = static_cast<FlightStreams*>(context);
    const int channels = CurrentRenderFormat().channels;
    if (streams->writing) streams->wav.Append(samples, frames);
    streams->picture.Add(samples, frames, channels);
    if (streams->keep) streams->keep->insert(streams->keep->end(), samples, samples + static_cast<size_t>(frames) * channels);
}

}  // namespace

void OpenFlightStreams(FlightStreams* streams, const RunOptions& options, double seconds, std::vector<int16_t>* keep) {
    const RenderFormat format = CurrentRenderFormat();
    streams->keep = keep;
    streams->picture.Begin(static_cast<int>(format.rateHz), format.channels, seconds);
    streams->writing = !options.outFolder.empty();
    if (streams->writing) {
        CreateDirectoryW(Widen(options.outFolder).c_str(), nullptr);
        // A file that cannot be made is said with the flight's other files; the flight goes on.
        streams->wav.Open(JoinPath(options.outFolder, "sound.wav"), format.channels, static_cast<int>(format.rateHz));
    }
    StreamRender(Sink, streams);
}

void CloseFlightStreams(FlightStreams* streams, bool discard) {
    StreamRender(nullptr, nullptr);
    if (!streams->writing) return;
    streams->wav.Close();
    if (discard) RemoveFile(streams->wav.Path());
}

}  // namespace panelhost
