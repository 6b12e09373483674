// Judging the loudness of a span of a run's sound; writing WAV files of it.
#include "run_sound.h"

#include <math.h>   // sqrt, log10, llround
#include <stdio.h>  // fopen

namespace panelhost {

namespace {

// Low byte first, as WAV stores its numbers: Le(16, 2) gives the bytes 0x10 0x00.
std::string Le(uint32_t value, int bytes) {
    std::string text(bytes, '\0');
    for (int i = 0; i < bytes; ++i) text[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

}  // namespace

// A window counts as its loudest channel, so with CHANNEL_BOTH one loud side is enough. Windows
// are laid from the span's own start, and a last one that does not fit whole is left out.
SpanLoudness MeasureSpan(const RunSound& sound, double fromSeconds, double toSeconds, int channel) {
    SpanLoudness span;
    const int64_t window = sound.rateHz / 100;  // 10 ms
    int64_t from = sound.FrameAt(fromSeconds);
    int64_t to = sound.FrameAt(toSeconds);
    if (to > sound.Frames()) to = sound.Frames();
    // Below 100 Hz a window is 0 frames and the loop would never advance. The result then has 0
    // windows, which is not the same as windows found silent.
    if (window <= 0 || from < 0) return span;
    const std::vector<int16_t>& samples = *sound.samples;
    for (int64_t start = from; start + window <= to; start += window) {
        double loudest = 0;
        for (int c = 0; c < sound.channels; ++c) {
            // A mono run's one channel is both sides.
            if (channel != CHANNEL_BOTH && sound.channels > 1 && channel != c) continue;
            double sum = 0;
            for (int64_t i = start; i < start + window; ++i) {
                double v = samples[static_cast<size_t>(i * sound.channels + c)] / 32768.0;
                sum += v * v;
            }
            double rms = sqrt(sum / window);
            if (rms > loudest) loudest = rms;
        }
        // The logarithm of 0 is minus infinity, so a window of zeros gets -200 instead. An RMS of
        // 0.1 gives -20 dBFS.
        double dbfs = loudest > 0 ? 20.0 * log10(loudest) : -200.0;
        double seconds = static_cast<double>(start) / sound.rateHz;
        ++span.windows;
        if (dbfs > LOUD_DBFS) ++span.loudWindows;
        if (dbfs > LOUD_DBFS && span.firstLoudSeconds < 0) span.firstLoudSeconds = seconds;
        if (dbfs <= LOUD_DBFS && span.firstQuietSeconds < 0) span.firstQuietSeconds = seconds;
        if (dbfs > span.peakDbfs) span.peakDbfs = dbfs;
    }
    return span;
}

// Squares are pooled over the channels asked for, where MeasureSpan takes the louder one. With one
// side at an RMS of 0.1 and the other silent, CHANNEL_BOTH gives about -23 dBFS here and -20
// there.
SpanLevel MeasureLevel(const RunSound& sound, double fromSeconds, double toSeconds, int channel) {
    SpanLevel level;
    const int64_t window = sound.rateHz / 100;  // 10 ms
    if (window <= 0 || sound.samples == nullptr) return level;
    // The windows lie on the run's 10 ms grid; the span's ends go to the nearest.
    int64_t first = llround(fromSeconds * 100), end = llround(toSeconds * 100);
    const std::vector<int16_t>& samples = *sound.samples;
    double sum = 0;
    int64_t counted = 0;
    for (int64_t w = first < 0 ? 0 : first; w < end && (w + 1) * window <= sound.Frames(); ++w) {
        double windowSum = 0;
        int64_t windowCount = 0;
        for (int c = 0; c < sound.channels; ++c) {
            if (channel != CHANNEL_BOTH && sound.channels > 1 && channel != c) continue;
            for (int64_t i = w * window; i < (w + 1) * window; ++i) {
                double v = samples[static_cast<size_t>(i * sound.channels + c)] / 32768.0;
                windowSum += v * v;
            }
            windowCount += window;
        }
        // The quotient is a mean square, not its root, hence 10 and not 20 before the logarithm.
        double dbfs = windowSum > 0 ? 10.0 * log10(windowSum / windowCount) : -200.0;
        double seconds = static_cast<double>(w) / 100.0;
        // The first window sets both extremes: against the default of -200 no window could ever be
        // the quietest.
        if (level.windows == 0 || dbfs > level.loudestDbfs) level.loudestDbfs = dbfs, level.loudestSeconds = seconds;
        if (level.windows == 0 || dbfs < level.quietestDbfs) level.quietestDbfs = dbfs, level.quietestSeconds = seconds;
        ++level.windows;
        sum += windowSum;
        counted += windowCount;
    }
    // Taken from the pooled squares, not from the windows' decibels: one window at -20 dBFS and
    // one silent give about -23, not -110.
    if (counted > 0 && sum > 0) level.rmsDbfs = 10.0 * log10(sum / counted);
    return level;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels, int rateHz) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    // The header is 44 bytes; the RIFF size leaves out its own first 8, hence 36 plus the data.
    std::string header = "RIFF" + Le(36 + dataBytes, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(channels, 2) +
                         Le(rateHz, 4) + Le(rateHz * 2 * channels, 4) + Le(2 * channels, 2) + Le(16, 2) + "data" +
                         Le(dataBytes, 4);
    bool written = fwrite(header.data(), 1, header.size(), file) == header.size() &&
                   fwrite(samples.data(), 2, samples.size(), file) == samples.size();
    // fclose comes first so that the file is closed after a failed write too; its result counts
    // because buffered bytes may fail only then.
    return fclose(file) == 0 && written;
}

// A 20 ms square burst at each mark: a bright line in a spectrogram.
std::vector<int16_t> MarkTrack(int64_t frames, const std::vector<int64_t>& marks, int rateHz) {
    std::vector<int16_t> track(frames > 0 ? static_cast<size_t>(frames) : 0, 0);
    const int64_t burst = rateHz / 50;
    for (int64_t mark : marks) {
        for (int64_t i = mark; i < mark + burst && i < frames; ++i) {
            // The sign flips every 4 frames, a 6000 Hz square at 48000 Hz. It follows the track's
            // frame, not the mark's, so overlapping bursts join without a break.
            if (i >= 0) track[static_cast<size_t>(i)] = (i / 4) % 2 ? 29490 : -29490;
        }
    }
    return track;
}

}  // namespace panelhost
