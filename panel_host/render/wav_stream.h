// A 16-bit PCM WAV file written as it grows, so that a run's sound goes to
// disk as it is rendered instead of staying in memory: the header first,
// with its sizes mended at the close. A file that may grow past what a RIFF
// file's 32-bit sizes hold (4 GB: some 6.2 hours of 48000 Hz stereo) keeps
// room at its start (a JUNK chunk) for the 64-bit sizes of an RF64 file,
// which it becomes at the close if it did grow past them; one that stays
// under is a plain WAV file. A write that fails (the disk full, no rights)
// is kept as the stream's error, and nothing more is written; what was
// written stays, its header mended as far as it can be.
// State: the open file, what was written and the first error.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace panelhost {

// The most sound a RIFF file's sizes hold, after its header.
constexpr uint64_t WAV_PLAIN_MOST_DATA_BYTES = 0xFFFFFFFFull - 72;

class WavStream {
public:
    WavStream() = default;
    WavStream(const WavStream&) = delete;
    WavStream& operator=(const WavStream&) = delete;
    ~WavStream() { Close(); }
    // False (and the reason in Error()) when the file cannot be made. A
    // stream of `expectedFrames` that may pass the plain limit keeps room
    // to become RF64 (0: it will not).
    bool Open(const std::string& path, int channels, int rateHz, uint64_t expectedFrames = 0);
    // Interleaved frames after what was written; false once the stream failed.
    bool Append(const int16_t* samples, size_t frames);
    // `frames` of silence.
    bool AppendSilence(uint64_t frames);
    // The header's sizes mended and the file closed; false when any write failed.
    bool Close();
    // The header's sizes mended and the file left open to grow: a whole WAV
    // file of what was written so far, for a reader while it is still written.
    bool Flush();
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }
    uint64_t Frames() const { return frames_; }
    // The sound went on past what the file holds: its end is not in the file
    // (a stream that kept no room for RF64 and grew past 4 GB after all).
    bool Cut() const { return full_; }
    // Written as RF64 at the close: it grew past the plain limit.
    bool Wide() const { return wide_; }
    // The plain limit for the streams opened after it (tests lower it, so
    // that RF64 is written without hours of sound); 0: the RIFF file's own.
    static void SetPlainLimitForTests(uint64_t dataBytes);

private:
    bool Fail(const char* what);
    bool MendSizes();
    uint64_t DataBytes() const { return frames_ * 2 * static_cast<uint64_t>(channels_); }
    FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
    int channels_ = 2;
    uint64_t frames_ = 0;
    uint64_t headerBytes_ = 0;
    bool roomForWide_ = false;  // the JUNK chunk that RF64's sizes take
    bool full_ = false;         // at what the file's sizes can hold
    bool wide_ = false;
};

}  // namespace panelhost
