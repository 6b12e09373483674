// A 16-bit PCM WAV file written as it grows, so that a run's sound goes to
// disk as it is rendered instead of staying in memory: the header first,
// with its sizes mended at the close. A write that fails (the disk full, no
// rights) is kept as the stream's error, and nothing more is written; what
// was written stays, its header mended as far as it can be.
// State: the open file, what was written and the first error.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace panelhost {

class WavStream {
public:
    WavStream() = default;
    WavStream(const WavStream&) = delete;
    WavStream& operator=(const WavStream&) = delete;
    ~WavStream() { Close(); }
    // False (and the reason in Error()) when the file cannot be made.
    bool Open(const std::string& path, int channels, int rateHz);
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
    // The sound went on past the 4 GB a WAV file holds: its end is not in the file.
    bool Cut() const { return full_; }

private:
    bool Fail(const char* what);
    bool MendSizes();
    FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
    int channels_ = 2;
    uint64_t frames_ = 0;
    bool full_ = false;  // at the 4 GB a WAV file's sizes can hold
};

}  // namespace panelhost
