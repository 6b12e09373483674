// Writing a WAV file as it grows: the RIFF header with the "fmt " and
// "data" chunks first (and, where it may pass 4 GB, a JUNK chunk before
// them that RF64's "ds64" chunk takes at the close), the samples after,
// the sizes mended at the close. Holds no state beyond its stream's and the
// limit tests lower.
#include "wav_stream.h"

#include <windows.h>  // MultiByteToWideChar

#include <errno.h>
#include <string.h>  // strerror

namespace panelhost {

namespace {

enum : uint64_t {
    RIFF_HEADER_BYTES = 12,  // "RIFF" size "WAVE"
    WIDE_CHUNK_BYTES = 36,   // "JUNK" or "ds64", its size, RIFF and data sizes, frames, an empty table
    FMT_CHUNK_BYTES = 24,
    DATA_HEADER_BYTES = 8,
    PLAIN_HEADER_BYTES = RIFF_HEADER_BYTES + FMT_CHUNK_BYTES + DATA_HEADER_BYTES,
    WIDE_HEADER_BYTES = PLAIN_HEADER_BYTES + WIDE_CHUNK_BYTES,
    UNKNOWN_SIZE = 0xFFFFFFFFull,  // an RF64 file's 32-bit sizes: see its ds64 chunk
};
// Room kept for RF64 once a stream's expected sound reaches this share of
// the plain limit: a run's sound may end a little after its last frame.
constexpr double WIDE_MARGIN = 0.9;

uint64_t plainLimitForTests = 0;

std::string Le(uint64_t value, int bytes) {
    std::string text(bytes, '\0');
    for (int i = 0; i < bytes; ++i) text[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

std::string FmtChunk(int channels, int rateHz) {
    return "fmt " + Le(16, 4) + Le(1, 2) + Le(channels, 2) + Le(rateHz, 4) + Le(rateHz * 2 * channels, 4) +
           Le(2 * channels, 2) + Le(16, 2);
}

// The largest data chunk of a plain file with this header.
uint64_t PlainLimit(uint64_t headerBytes) {
    uint64_t own = UNKNOWN_SIZE - (headerBytes - 8);
    return plainLimitForTests > 0 && plainLimitForTests < own ? plainLimitForTests : own;
}

// The path is UTF-8, as the command line keeps them all: opened by its UTF-16 form.
FILE* OpenForWriting(const std::string& path) {
    int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0) return nullptr;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], length);
    return _wfopen(wide.c_str(), L"wb");
}

}  // namespace

void WavStream::SetPlainLimitForTests(uint64_t dataBytes) { plainLimitForTests = dataBytes; }

bool WavStream::Fail(const char* what) {
    if (error_.empty()) error_ = std::string(what) + " " + path_ + ": " + strerror(errno);
    return false;
}

bool WavStream::Open(const std::string& path, int channels, int rateHz, uint64_t expectedFrames) {
    Close();
    path_ = path;
    error_.clear();
    channels_ = channels;
    frames_ = 0;
    full_ = wide_ = false;
    uint64_t expectedBytes = expectedFrames * 2 * static_cast<uint64_t>(channels);
    roomForWide_ = expectedBytes >= WIDE_MARGIN * static_cast<double>(PlainLimit(WIDE_HEADER_BYTES));
    headerBytes_ = roomForWide_ ? WIDE_HEADER_BYTES : PLAIN_HEADER_BYTES;
    file_ = OpenForWriting(path);
    if (file_ == nullptr) return Fail("cannot write");
    std::string header = "RIFF" + Le(headerBytes_ - 8, 4) + "WAVE";
    if (roomForWide_) header += "JUNK" + Le(WIDE_CHUNK_BYTES - 8, 4) + std::string(WIDE_CHUNK_BYTES - 8, '\0');
    header += FmtChunk(channels, rateHz) + "data" + Le(0, 4);
    if (fwrite(header.data(), 1, header.size(), file_) != header.size()) return Fail("cannot write");
    return true;
}

bool WavStream::Append(const int16_t* samples, size_t frames) {
    if (file_ == nullptr || Failed()) return false;
    const uint64_t frameBytes = 2 * static_cast<uint64_t>(channels_);
    // A plain file holds 4 GB: past that, without room for RF64, the sound is cut, and said so at the close.
    if (!roomForWide_) {
        uint64_t room = (PlainLimit(headerBytes_) - DataBytes()) / frameBytes;
        if (frames > room) {
            frames = static_cast<size_t>(room);
            full_ = true;
        }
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
    uint64_t dataBytes = DataBytes(), riffBytes = headerBytes_ - 8 + dataBytes;
    wide_ = roomForWide_ && dataBytes > PlainLimit(headerBytes_);
    std::string start = wide_ ? "RF64" + Le(UNKNOWN_SIZE, 4) + "WAVEds64" + Le(WIDE_CHUNK_BYTES - 8, 4) +
                                    Le(riffBytes, 8) + Le(dataBytes, 8) + Le(frames_, 8) + Le(0, 4)
                              : "RIFF" + Le(riffBytes, 4);
    std::string dataSize = Le(wide_ ? UNKNOWN_SIZE : dataBytes, 4);
    return fseek(file_, 0, SEEK_SET) == 0 && fwrite(start.data(), 1, start.size(), file_) == start.size() &&
           fseek(file_, static_cast<long>(headerBytes_ - 4), SEEK_SET) == 0 && fwrite(dataSize.data(), 1, 4, file_) == 4;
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
