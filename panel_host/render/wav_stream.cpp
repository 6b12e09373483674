// Writing a WAV file as it grows: the RIFF header with the "fmt " and
// "data" chunks first, the samples after, the two sizes mended at the close.
// Holds no state beyond its stream's.
#include "wav_stream.h"

#include <errno.h>
#include <string.h>  // strerror

namespace panelhost {

namespace {

enum : uint64_t {
    HEADER_BYTES = 44,
    MAX_DATA_BYTES = 0xFFFFFFFFull - (HEADER_BYTES - 8),  // what the RIFF size can hold
};

std::string Le(uint32_t value, int bytes) {
    std::string text(bytes, '\0');
    for (int i = 0; i < bytes; ++i) text[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

std::string Header(int channels, int rateHz, uint32_t dataBytes) {
    return "RIFF" + Le(static_cast<uint32_t>(HEADER_BYTES - 8) + dataBytes, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) +
           Le(channels, 2) + Le(rateHz, 4) + Le(rateHz * 2 * channels, 4) + Le(2 * channels, 2) + Le(16, 2) + "data" +
           Le(dataBytes, 4);
}

}  // namespace

bool WavStream::Fail(const char* what) {
    if (error_.empty()) error_ = std::string(what) + " " + path_ + ": " + strerror(errno);
    return false;
}

bool WavStream::Open(const std::string& path, int channels, int rateHz) {
    Close();
    path_ = path;
    error_.clear();
    channels_ = channels;
    frames_ = 0;
    full_ = false;
    file_ = fopen(path.c_str(), "wb");
    if (file_ == nullptr) return Fail("cannot write");
    std::string header = Header(channels, rateHz, 0);
    if (fwrite(header.data(), 1, header.size(), file_) != header.size()) return Fail("cannot write");
    return true;
}

bool WavStream::Append(const int16_t* samples, size_t frames) {
    if (file_ == nullptr || Failed()) return false;
    const uint64_t frameBytes = 2 * static_cast<uint64_t>(channels_);
    // A WAV file holds 4 GB: past that the sound is cut, and said so at the close.
    uint64_t room = (MAX_DATA_BYTES - frames_ * frameBytes) / frameBytes;
    if (frames > room) {
        frames = static_cast<size_t>(room);
        full_ = true;
    }
    size_t values = frames * channels_;
    if (fwrite(samples, 2, values, file_) != values) return Fail("cannot write");
    frames_ += frames;
    return true;
}

bool WavStream::AppendSilence(uint64_t frames) {
    static const int16_t zeros[4096] = {};
    const uint64_t block = sizeof(zeros) / sizeof(zeros[0]) / channels_;
    while (frames > 0 && !full_) {
        uint64_t run = frames < block ? frames : block;
        if (!Append(zeros, static_cast<size_t>(run))) return false;
        frames -= run;
    }
    return !Failed();
}

// The header's sizes, for what was written (up to a failed write: what the file holds is all sound).
bool WavStream::MendSizes() {
    uint32_t dataBytes = static_cast<uint32_t>(frames_ * 2 * channels_);
    std::string sizes = Le(static_cast<uint32_t>(HEADER_BYTES - 8) + dataBytes, 4);
    return fseek(file_, 4, SEEK_SET) == 0 && fwrite(sizes.data(), 1, 4, file_) == 4 &&
           fseek(file_, HEADER_BYTES - 4, SEEK_SET) == 0 && fwrite(Le(dataBytes, 4).data(), 1, 4, file_) == 4;
}

bool WavStream::Flush() {
    if (file_ == nullptr || Failed()) return false;
    if (!MendSizes() || fseek(file_, 0, SEEK_END) != 0 || fflush(file_) != 0) return Fail("cannot finish");
    return true;
}

bool WavStream::Close() {
    if (file_ == nullptr) return !Failed();
    if (!MendSizes()) Fail("cannot finish");
    if (fclose(file_) != 0) Fail("cannot finish");
    file_ = nullptr;
    return !Failed();
}

}  // namespace panelhost
