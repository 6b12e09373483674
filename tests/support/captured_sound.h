// The sound a test program played, as the ALSA file capture of
// tools/wine_run.sh holds it (2 channels, 48000 Hz, 32-bit float), and what
// a listener hears in it: where a tone starts and ends and how loud it is.
#pragma once

#include <windows.h>

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

enum {
    CAPTURE_RATE_HZ = 48000,
    CAPTURE_FRAME_BYTES = 8,  // two 32-bit floats
};

constexpr double Loud = 0.02;  // above this a sample belongs to the tone

// The capture file as this process sees it: Wine maps Unix "/" to drive Z:.
inline std::string CapturePath() {
    const char* unixPath = getenv("KX4_CAPTURE_FILE");
    if (unixPath == nullptr || unixPath[0] != '/') return "";
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
}

inline int64_t CaptureBytes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Frames (left, right) captured from `offset` on.
inline std::vector<float> CaptureFrom(const std::string& path, int64_t offset) {
    std::vector<float> samples;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return samples;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    std::vector<char> block(1 << 16);
    DWORD got = 0;
    std::string bytes;
    while (ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) && got > 0) bytes.append(block.data(), got);
    CloseHandle(file);
    samples.resize(bytes.size() / CAPTURE_FRAME_BYTES * 2);
    memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

struct Heard {
    long start = -1;  // first loud frame
    long end = -1;    // last loud frame
    long frames = 0;  // frames captured
    double rms[2] = {0, 0};  // over the middle half of the tone
    double hz = 0;           // its pitch there, from the rising zero crossings of left + right
};

// A render's 16-bit samples as the capture's floats (full scale 1.0).
inline std::vector<float> AsFloats(const std::vector<int16_t>& samples) {
    std::vector<float> floats(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) floats[i] = samples[i] / 32768.0f;
    return floats;
}

// `rateHz`: the frames a second of the samples (the capture's, unless a render's).
inline Heard Listen(const std::vector<float>& samples, double rateHz = CAPTURE_RATE_HZ) {
    Heard heard;
    heard.frames = static_cast<long>(samples.size() / 2);
    for (long i = 0; i < heard.frames; ++i) {
        if (fabs(samples[2 * i]) <= Loud && fabs(samples[2 * i + 1]) <= Loud) continue;
        if (heard.start < 0) heard.start = i;
        heard.end = i;
    }
    if (heard.start < 0) return heard;
    long length = heard.end - heard.start + 1;
    long from = heard.start + length / 4;
    long to = heard.end - length / 4;
    for (int channel = 0; channel < 2; ++channel) {
        double sum = 0;
        for (long i = from; i < to; ++i) sum += samples[2 * i + channel] * samples[2 * i + channel];
        heard.rms[channel] = to > from ? sqrt(sum / (to - from)) : 0.0;
    }
    long rising = 0;
    long first = -1;
    long last = -1;
    for (long i = from + 1; i < to; ++i) {
        bool below = samples[2 * (i - 1)] + samples[2 * (i - 1) + 1] < 0;
        bool above = samples[2 * i] + samples[2 * i + 1] >= 0;
        if (!below || !above) continue;
        if (first < 0) first = i;
        last = i;
        ++rising;
    }
    if (rising > 1) heard.hz = (rising - 1) * rateHz / (last - first);
    return heard;
}

