// Judging the loudness of a span of a run's sound from its levels; writing
// the track of its steps. Holds no state.
#include "run_sound.h"

#include <math.h>  // ceil, floor, log10

#include <algorithm>

#include "../render/wav_stream.h"

namespace panelhost {

SpanLoudness MeasureSpan(const SoundLevels& levels, double fromSeconds, double toSeconds, int channel) {
    SpanLoudness span;
    if (levels.windowFrames <= 0 || fromSeconds < 0) return span;
    // A hair of tolerance: a span written in whole hundredths starts and ends on the grid.
    int first = static_cast<int>(ceil(fromSeconds * LEVEL_WINDOWS_PER_SECOND - 1e-6));
    int last = static_cast<int>(floor(toSeconds * LEVEL_WINDOWS_PER_SECOND + 1e-6));
    int whole = static_cast<int>(levels.frames / levels.windowFrames);
    last = std::min(last, whole);
    for (int w = first; w < last; ++w) {
        double loudest = 0;
        for (int c = 0; c < levels.channels; ++c) {
            // A mono run's one channel is both sides.
            if (channel != CHANNEL_BOTH && levels.channels > 1 && channel != c) continue;
            loudest = std::max(loudest, WindowRms(levels, w, c));
        }
        double dbfs = loudest > 0 ? 20.0 * log10(loudest) : -200.0;
        ++span.windows;
        if (dbfs > LOUD_DBFS) ++span.loudWindows;
        if (dbfs > span.peakDbfs) span.peakDbfs = dbfs;
    }
    return span;
}

// A 20 ms square burst at each mark: a bright line in a spectrogram.
bool WriteMarkTrack(const std::string& path, int64_t frames, const std::vector<int64_t>& marks, int rateHz,
                    std::string* error) {
    WavStream wav;
    const int64_t burst = rateHz / 50;
    std::vector<int16_t> click(static_cast<size_t>(burst));
    bool written = wav.Open(path, 1, rateHz);
    std::vector<int64_t> sorted = marks;
    std::sort(sorted.begin(), sorted.end());
    int64_t at = 0;
    for (int64_t mark : sorted) {
        if (!written || mark >= frames) break;
        if (mark < at) mark = at;  // marks closer than a burst run on from the last one
        written = wav.AppendSilence(static_cast<uint64_t>(mark - at));
        int64_t length = std::min(burst, frames - mark);
        for (int64_t i = 0; i < length; ++i) click[static_cast<size_t>(i)] = ((mark + i) / 4) % 2 ? 29490 : -29490;
        written = written && wav.Append(click.data(), static_cast<size_t>(length));
        at = mark + length;
    }
    written = written && wav.AppendSilence(static_cast<uint64_t>(std::max<int64_t>(frames - at, 0)));
    written = wav.Close() && written;
    if (!written) *error = wav.Error();
    return written;
}

}  // namespace panelhost
