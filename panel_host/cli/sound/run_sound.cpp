// Judging the loudness of a span of a run's sound from its levels; writing
// the track of its steps. Holds no state.
#include "run_sound.h"

#include <math.h>  // ceil, floor, log10

#include <algorithm>

#include "../../render/wav_stream.h"

namespace panelhost {

namespace {

// The whole windows of the 10 ms grid within [from, to), clipped to what was
// rendered; a hair of tolerance: a span written in whole hundredths starts
// and ends on the grid.
bool WindowsOf(const SoundLevels& levels, double fromSeconds, double toSeconds, int* first, int* last) {
    if (levels.windowFrames <= 0 || fromSeconds < 0) return false;
    *first = static_cast<int>(ceil(fromSeconds * LEVEL_WINDOWS_PER_SECOND - 1e-6));
    *last = static_cast<int>(floor(toSeconds * LEVEL_WINDOWS_PER_SECOND + 1e-6));
    *last = std::min(*last, static_cast<int>(levels.frames / levels.windowFrames));
    return true;
}

// A mono run's one channel is both sides.
bool Counts(const SoundLevels& levels, int channel, int c) {
    return channel == CHANNEL_BOTH || levels.channels == 1 || channel == c;
}

double Dbfs(double power) { return power > 0 ? 10.0 * log10(power) : -200.0; }

}  // namespace

SpanLoudness MeasureSpan(const SoundLevels& levels, double fromSeconds, double toSeconds, int channel) {
    SpanLoudness span;
    int first = 0, last = 0;
    if (!WindowsOf(levels, fromSeconds, toSeconds, &first, &last)) return span;
    for (int w = first; w < last; ++w) {
        double loudest = 0;
        for (int c = 0; c < levels.channels; ++c) {
            if (Counts(levels, channel, c)) loudest = std::max(loudest, WindowRms(levels, w, c));
        }
        double dbfs = Dbfs(loudest * loudest);
        double seconds = static_cast<double>(w) / LEVEL_WINDOWS_PER_SECOND;
        ++span.windows;
        if (dbfs > LOUD_DBFS) ++span.loudWindows;
        if (dbfs > LOUD_DBFS && span.firstLoudSeconds < 0) span.firstLoudSeconds = seconds;
        if (dbfs <= LOUD_DBFS && span.firstQuietSeconds < 0) span.firstQuietSeconds = seconds;
        if (dbfs > span.peakDbfs) span.peakDbfs = dbfs;
    }
    return span;
}

SpanLevel MeasureLevel(const SoundLevels& levels, double fromSeconds, double toSeconds, int channel) {
    SpanLevel level;
    int first = 0, last = 0;
    if (!WindowsOf(levels, fromSeconds, toSeconds, &first, &last)) return level;
    double sum = 0;
    for (int w = first; w < last; ++w) {
        // The window's mean square over the channels it counts.
        double power = 0;
        int counted = 0;
        for (int c = 0; c < levels.channels; ++c) {
            if (!Counts(levels, channel, c)) continue;
            double rms = WindowRms(levels, w, c);
            power += rms * rms;
            ++counted;
        }
        power /= counted > 0 ? counted : 1;
        double dbfs = Dbfs(power), seconds = static_cast<double>(w) / LEVEL_WINDOWS_PER_SECOND;
        if (level.windows == 0 || dbfs > level.loudestDbfs) level.loudestDbfs = dbfs, level.loudestSeconds = seconds;
        if (level.windows == 0 || dbfs < level.quietestDbfs) level.quietestDbfs = dbfs, level.quietestSeconds = seconds;
        ++level.windows;
        sum += power;
    }
    if (level.windows > 0) level.rmsDbfs = Dbfs(sum / level.windows);
    return level;
}

// A 20 ms square burst at each mark: a bright line in a spectrogram.
bool WriteMarkTrack(const std::string& path, int64_t frames, const std::vector<int64_t>& marks, int rateHz,
                    std::string* error) {
    WavStream wav;
    const int64_t burst = rateHz / 50;
    std::vector<int16_t> click(static_cast<size_t>(burst));
    bool written = wav.Open(path, 1, rateHz, static_cast<uint64_t>(std::max<int64_t>(frames, 0)));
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
