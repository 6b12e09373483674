// Reading a growing capture file and judging its loudness; writing WAV files.
#include "sound_capture.h"

#include <windows.h>

#include <math.h>    // sqrt, log10
#include <stdio.h>   // fopen
#include <string.h>  // memcpy

namespace panelhost {

namespace {

enum { WINDOW_FRAMES = CAPTURE_RATE_HZ / 100 };  // 10 ms

// A frame is one sample for each channel, of 4 bytes as float or 2 as 16-bit integer.
int FrameBytes(const CaptureFile& capture) { return CAPTURE_CHANNELS * (capture.floatSamples ? 4 : 2); }

// The lowest `bytes` bytes of the value, least significant first, as WAV headers want them:
// Le(258, 2) gives the bytes 2 and 1. At most 4 bytes can be asked for, the width of the value.
std::string Le(uint32_t value, int bytes) {
    std::string text(bytes, '\0');
    for (int i = 0; i < bytes; ++i) text[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

}  // namespace

// Turns a Unix path into one the Windows calls accept: "/tmp/a.raw" becomes "Z:\tmp\a.raw", Z:
// being where Wine by default shows the Unix root. Other paths are returned unchanged.
std::string WindowsPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    std::string windows = "Z:" + path;
    for (char& c : windows) c = c == '/' ? '\\' : c;
    return windows;
}

// Derives the frames from the file's size alone, counting from its first byte as ReadCapture does.
// The division drops a frame that is only partly written.
int64_t CaptureFramesNow(const CaptureFile& capture) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Not there yet: the recorder has written nothing so far.
    if (!GetFileAttributesExA(WindowsPath(capture.path).c_str(), GetFileExInfoStandard, &data)) return 0;
    int64_t bytes = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return bytes / FrameBytes(capture);
}

// Returns the interleaved samples of frames [fromFrame, toFrame) as floats. The result is shorter
// when the file does not reach that far yet, and empty for an empty range or a file that does not
// open, so callers go by its size.
std::vector<float> ReadCapture(const CaptureFile& capture, int64_t fromFrame, int64_t toFrame) {
    std::vector<float> samples;
    if (fromFrame < 0 || toFrame <= fromFrame) return samples;
    // Sharing for writing is needed while the recorder has the file open: without it Windows
    // refuses to open a file that another handle is writing.
    HANDLE file = CreateFileA(WindowsPath(capture.path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return samples;
    int frameBytes = FrameBytes(capture);
    LARGE_INTEGER at;
    at.QuadPart = fromFrame * frameBytes;
    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    std::vector<char> bytes(static_cast<size_t>((toFrame - fromFrame) * frameBytes));
    DWORD got = 0;
    size_t filled = 0;
    // One read may deliver less than was asked, so it repeats until the buffer is full, a read
    // fails or the file ends, which shows as zero bytes.
    while (filled < bytes.size() &&
           ReadFile(file, bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled), &got, nullptr) && got > 0) {
        filled += got;
    }
    CloseHandle(file);
    // Divides first, so that a frame cut off at the end is dropped whole and the channels stay in
    // step.
    size_t count = filled / frameBytes * CAPTURE_CHANNELS;
    samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (capture.floatSamples) {
            memcpy(&samples[i], bytes.data() + 4 * i, 4);
        } else {
            int16_t value;
            memcpy(&value, bytes.data() + 2 * i, 2);
            // Division by 32768 maps the lowest 16-bit value to exactly -1 and the highest to just
            // under 1.
            samples[i] = value / 32768.0f;
        }
    }
    return samples;
}

// Judges the span in whole 10 ms windows, each by the RMS of its loudest chosen channel and not of
// a mix, so sound on one side alone counts in full. Frames left over at the end are not measured,
// and a span shorter than a window counts none.
SpanLoudness MeasureSpan(const std::vector<float>& samples, int channel) {
    SpanLoudness span;
    size_t frames = samples.size() / CAPTURE_CHANNELS;
    for (size_t start = 0; start + WINDOW_FRAMES <= frames; start += WINDOW_FRAMES) {
        double loudest = 0;
        for (int c = 0; c < CAPTURE_CHANNELS; ++c) {
            if (channel != CHANNEL_BOTH && channel != c) continue;
            double sum = 0;
            for (size_t i = start; i < start + WINDOW_FRAMES; ++i) {
                double v = samples[i * CAPTURE_CHANNELS + c];
                sum += v * v;
            }
            double rms = sqrt(sum / WINDOW_FRAMES);
            if (rms > loudest) loudest = rms;
        }
        // An RMS of 0.1 gives -20 dBFS. Silence has no logarithm and takes -200 instead.
        double dbfs = loudest > 0 ? 20.0 * log10(loudest) : -200.0;
        ++span.windows;
        if (dbfs > LOUD_DBFS) ++span.loudWindows;
        if (dbfs > span.peakDbfs) span.peakDbfs = dbfs;
    }
    return span;
}

bool WriteWav(const std::string& path, const std::vector<float>& samples, int channels) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    // The size after "RIFF" leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's head make the 36 added to the samples.
    std::string header = "RIFF" + Le(36 + dataBytes, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(channels, 2) +
                         Le(CAPTURE_RATE_HZ, 4) + Le(CAPTURE_RATE_HZ * 2 * channels, 4) + Le(2 * channels, 2) +
                         Le(16, 2) + "data" + Le(dataBytes, 4);
    fwrite(header.data(), 1, header.size(), file);
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Limits the sample first, since a float outside the 16-bit range has no defined
        // conversion; 1.0 becomes 32767 and -1.0 becomes -32767.
        float v = samples[i] > 1.0f ? 1.0f : samples[i] < -1.0f ? -1.0f : samples[i];
        pcm[i] = static_cast<int16_t>(v * 32767.0f);
    }
    bool written = fwrite(pcm.data(), 2, pcm.size(), file) == pcm.size();
    // Closing comes first in the condition so that the file is closed even after a failed write.
    return fclose(file) == 0 && written;
}

// A 20 ms full-scale square burst at each mark: a bright line in a spectrogram.
std::vector<float> MarkTrack(int64_t frames, const std::vector<int64_t>& marks) {
    std::vector<float> track(frames > 0 ? static_cast<size_t>(frames) : 0, 0.0f);
    const int64_t burst = CAPTURE_RATE_HZ / 50;
    for (int64_t mark : marks) {
        // A burst is cut off at the track's end, and one whose mark lies before frame 0 keeps only
        // the part from there on.
        for (int64_t i = mark; i < mark + burst && i < frames; ++i) {
            // The sign changes every 4 frames, a cycle of 8. Values are assigned, not added, so
            // overlapping bursts stay at 0.9.
            if (i >= 0) track[i] = (i / 4) % 2 ? 0.9f : -0.9f;
        }
    }
    return track;
}

}  // namespace panelhost
