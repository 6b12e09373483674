// Mutated WAV files for the fuzz tests: seed files of every format the audio
// tests use, and mutations of them chosen by a fixed, printed seed, so that
// any case can be made again from its seed and number alone.
// [SECTION] Random numbers  [SECTION] Seed files  [SECTION] Mutations
// [SECTION] Run settings  [SECTION] Run record
#pragma once

#include <windows.h>

#include <stdint.h>
#include <stdio.h>   // snprintf
#include <stdlib.h>  // strtoull
#include <string.h>  // memcpy

#include <map>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "scratch_files.h"
#include "test_paths.h"
#include "wav_builder.h"

namespace fuzz {

// [SECTION] Random numbers ----------------------------------------------------------

// splitmix64: small, fast and the same on every build.
struct Random {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Below(uint32_t bound) { return bound == 0 ? 0 : static_cast<uint32_t>(Next() % bound); }
    bool OneIn(uint32_t n) { return Below(n) == 0; }
};

// The generator of case `index` of a run with `seed`: each case on its own,
// so one case can be made again without the ones before it.
inline Random CaseRandom(uint64_t seed, uint64_t index) {
    Random r = {seed ^ (index * 0xD1B54A32D192ED03ull)};
    r.Next();
    return r;
}

// [SECTION] Seed files --------------------------------------------------------------

struct Chunk {
    std::string id;
    std::string payload;
};

struct SeedFile {
    const char* name;
    std::vector<Chunk> chunks;  // inside the RIFF/WAVE form
};

inline std::string Serialise(const std::vector<Chunk>& chunks) {
    std::string body;
    for (const Chunk& c : chunks) body += wav::Chunk(c.id, c.payload);
    return wav::Riff("WAVE", body);
}

inline std::string PcmSamples(uint32_t frames, uint16_t blockBytes, uint32_t seed) {
    return wav::Pattern(static_cast<size_t>(frames) * blockBytes, seed);
}

// An extensible format's tail: cbSize 22, valid bits, channel mask, sub-format.
inline std::string ExtensibleTail(uint16_t validBits, uint32_t mask, uint16_t subTag) {
    static const char guidTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
    return wav::Le16(22) + wav::Le16(validBits) + wav::Le32(mask) + wav::Le16(subTag) + std::string(guidTail, 14);
}

// Every format the audio tests use, small enough to load by the thousand:
// 8/16/24/32-bit PCM, float, extensible, IMA ADPCM and mu-law headers, with
// LIST, fact and odd-sized chunks around them.
inline std::vector<SeedFile> SeedFiles() {
    const uint32_t rate = 22050;
    const uint32_t frames = 300;
    std::string list = "INFO" + wav::Chunk("INAM", "fuzz seed");  // odd payload: padded
    std::vector<SeedFile> seeds = {
        {"pcm8_mono", {{"fmt ", wav::Fmt(1, 1, rate, 8)}, {"data", PcmSamples(frames, 1, 1)}}},
        {"pcm16_stereo", {{"fmt ", wav::Fmt(1, 2, rate, 16)}, {"LIST", list}, {"data", PcmSamples(frames, 4, 2)}}},
        {"pcm24_mono", {{"fmt ", wav::Fmt(1, 1, 44100, 24)}, {"data", PcmSamples(frames, 3, 3)}}},
        {"pcm32_stereo", {{"fmt ", wav::Fmt(1, 2, 48000, 32)}, {"data", PcmSamples(frames, 8, 4)}}},
        {"pcm16_fmt18", {{"fmt ", wav::Fmt(1, 1, 11025, 16, wav::Le16(0))}, {"data", PcmSamples(frames, 2, 5)}}},
        {"float32", {{"fmt ", wav::Fmt(3, 1, rate, 32, wav::Le16(0))}, {"fact", wav::Le32(frames)},
                     {"data", PcmSamples(frames, 4, 6)}}},
        {"extensible24", {{"fmt ", wav::Fmt(0xFFFE, 1, rate, 24, ExtensibleTail(24, 4, 1))},
                          {"data", PcmSamples(frames, 3, 7)}}},
        {"extensible_quad", {{"fmt ", wav::Fmt(0xFFFE, 4, rate, 16, ExtensibleTail(16, 0x33, 1))},
                             {"data", PcmSamples(frames, 8, 8)}}},
        {"ima_adpcm", {{"fmt ", wav::Le16(0x11) + wav::Le16(1) + wav::Le32(rate) + wav::Le32(11100) + wav::Le16(512) +
                                    wav::Le16(4) + wav::Le16(2) + wav::Le16(1017)},
                       {"fact", wav::Le32(1017)}, {"data", wav::Pattern(512, 9)}}},
        {"mulaw", {{"fmt ", wav::Fmt(7, 1, 8000, 8, wav::Le16(0))}, {"fact", wav::Le32(frames)},
                   {"data", PcmSamples(frames, 1, 10)}}},
        {"odd_chunks", {{"junk", "odd"}, {"fmt ", wav::Fmt(1, 1, rate, 8)}, {"cue ", "x"},
                        {"data", PcmSamples(frames + 1, 1, 11)}}},
    };
    return seeds;
}

// [SECTION] Mutations ---------------------------------------------------------------

// Offsets of the chunk headers of a serialised file (the RIFF header first),
// walking sizes as written; stops at the first header that does not fit.
inline std::vector<size_t> ChunkHeaders(const std::string& file) {
    std::vector<size_t> at;
    if (file.size() >= 8) at.push_back(0);
    for (size_t pos = 12; pos + 8 <= file.size() && at.size() < 64;) {
        at.push_back(pos);
        uint32_t size = 0;
        memcpy(&size, file.data() + pos + 4, 4);
        uint64_t next = pos + 8 + static_cast<uint64_t>(size) + (size & 1);
        if (next > file.size()) break;
        pos = static_cast<size_t>(next);
    }
    return at;
}

inline void Put32(std::string& file, size_t at, uint32_t value) {
    if (at + 4 <= file.size()) file.replace(at, 4, wav::Le32(value));
}
inline void Put16(std::string& file, size_t at, uint16_t value) {
    if (at + 2 <= file.size()) file.replace(at, 2, wav::Le16(value));
}

inline uint32_t ChunkSizeValue(Random& r, uint32_t size) {
    switch (r.Below(7)) {
        case 0: return 0;
        case 1: return 1;
        case 2: return r.Below(0x10000) | 1;  // odd
        case 3: return size - 1;
        case 4: return size + 1;
        case 5: return 0x7FFFFFFF;
        default: return 0xFFFFFFFF;
    }
}

// Where the "fmt " chunk's payload starts in a serialised file, or npos.
inline size_t FormatPayload(const std::string& file) {
    for (size_t at : ChunkHeaders(file)) {
        if (at != 0 && file.compare(at, 4, "fmt ") == 0) return at + 8;
    }
    return std::string::npos;
}

// A field of "fmt " set to a value no sound designer would write.
inline std::string WildFormatField(Random& r, std::string file) {
    size_t fmt = FormatPayload(file);
    if (fmt == std::string::npos) return file;
    static const uint32_t rates[] = {0, 0xFFFFFFFF, 0x00FFFFFF, 1, 99, 200001, 0x80000000};
    static const uint16_t channelCounts[] = {0, 65535, 3, 255};
    static const uint16_t bitCounts[] = {0, 7, 65535, 4, 12};
    switch (r.Below(6)) {
        case 0: Put16(file, fmt + 16, r.OneIn(2) ? 0xFFFF : static_cast<uint16_t>(r.Below(0x10000))); break;  // cbSize
        case 1: Put16(file, fmt + 12, 0); break;                                                             // block align
        case 2: Put16(file, fmt + 2, channelCounts[r.Below(4)]); break;
        case 3: Put16(file, fmt + 14, bitCounts[r.Below(5)]); break;
        case 4: Put32(file, fmt + 4, rates[r.Below(7)]); break;
        default: Put32(file, fmt + 8, static_cast<uint32_t>(r.Next())); break;  // bytes per second
    }
    return file;
}

// "fmt " after "data", no "fmt ", or two "data" chunks.
inline std::string Restructured(Random& r, std::vector<Chunk> chunks) {
    size_t fmt = chunks.size();
    size_t data = chunks.size();
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].id == "fmt ") fmt = i;
        if (chunks[i].id == "data") data = i;
    }
    switch (r.Below(3)) {
        case 0:
            if (fmt < chunks.size()) {
                Chunk moved = chunks[fmt];
                chunks.erase(chunks.begin() + static_cast<long>(fmt));
                chunks.push_back(moved);
            }
            break;
        case 1:
            if (fmt < chunks.size()) chunks.erase(chunks.begin() + static_cast<long>(fmt));
            break;
        default:
            if (data < chunks.size()) chunks.push_back({"data", wav::Pattern(r.Below(2000), 77)});
            break;
    }
    return Serialise(chunks);
}

enum MutationKind { Truncate, FlipBits, Overwrite, ChunkSize, Structure, FormatField, KIND_COUNT };

inline const char* KindName(int kind) {
    static const char* names[] = {"truncated", "bits flipped", "bytes overwritten", "chunk size",
                                  "chunks moved", "format field"};
    return kind >= 0 && kind < KIND_COUNT ? names[kind] : "?";
}

// One mutation of a serialised seed.
inline std::string MutateOnce(Random& r, const SeedFile& seed, const std::string& file, int kind) {
    std::string out = file;
    switch (kind) {
        case Truncate: return out.substr(0, r.Below(static_cast<uint32_t>(out.size())));
        case FlipBits:
            for (uint32_t n = 1 + r.Below(8); n > 0 && !out.empty(); --n) {
                out[r.Below(static_cast<uint32_t>(out.size()))] ^= static_cast<char>(1u << r.Below(8));
            }
            return out;
        case Overwrite:
            for (uint32_t n = 1 + r.Below(4); n > 0 && !out.empty(); --n) {
                size_t at = r.Below(static_cast<uint32_t>(out.size()));
                static const uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
                out[at] = static_cast<char>(r.OneIn(2) ? values[r.Below(5)] : r.Below(256));
            }
            return out;
        case ChunkSize: {
            std::vector<size_t> headers = ChunkHeaders(out);
            if (headers.empty()) return out;
            size_t at = headers[r.Below(static_cast<uint32_t>(headers.size()))];
            uint32_t size = 0;
            memcpy(&size, out.data() + at + 4, 4);
            Put32(out, at + 4, ChunkSizeValue(r, size));
            return out;
        }
        case Structure: return Restructured(r, seed.chunks);
        default: return WildFormatField(r, out);
    }
}

struct Case {
    std::string bytes;
    std::string description;  // the seed and the mutations, for the record
};

// Case `index` of the run with `seed`: a seed file and one to three mutations.
inline Case MakeCase(const std::vector<SeedFile>& seeds, uint64_t seed, uint64_t index) {
    Random r = CaseRandom(seed, index);
    const SeedFile& from = seeds[r.Below(static_cast<uint32_t>(seeds.size()))];
    Case c;
    c.bytes = Serialise(from.chunks);
    c.description = from.name;
    for (uint32_t n = r.OneIn(4) ? 2 + r.Below(2) : 1; n > 0; --n) {
        int kind = static_cast<int>(r.Below(KIND_COUNT));
        c.bytes = MutateOnce(r, from, c.bytes, kind);
        c.description += std::string(", ") + KindName(kind);
    }
    return c;
}

// [SECTION] Run settings --------------------------------------------------------------

// A number from the environment, or `fallback` when it is not set.
inline uint64_t EnvNumber(const char* name, uint64_t fallback) {
    char text[64] = {};
    DWORD length = GetEnvironmentVariableA(name, text, sizeof(text));
    if (length == 0 || length >= sizeof(text)) return fallback;
    return strtoull(text, nullptr, 0);
}

inline std::string EnvText(const char* name) {
    char text[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableA(name, text, sizeof(text));
    return length == 0 || length >= sizeof(text) ? std::string() : std::string(text, length);
}

// The run's seed: KX4_FUZZ_SEED, else a fixed one, so that every run of the
// short form tries the same cases.
inline uint64_t RunSeed() { return EnvNumber("KX4_FUZZ_SEED", 0x6B7834FA5EEDull); }

inline std::string HexText(uint64_t value) {
    char text[24];
    snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// [SECTION] Run record ------------------------------------------------------------------

// What one fuzz run tried and found. Each case's input is written, before it
// runs, into the run's folder beside the test program (bin\fuzz\<target>),
// where a crash or hang leaves it for replay; a finding is copied to
// bin\fuzz\findings with a note of its seed, number and mutations.
class Run {
public:
    Run(const std::string& target, uint64_t seed, uint64_t cases) : target_(target), seed_(seed), cases_(cases) {
        folder_ = BinPath("fuzz\\") + target;
        MakeFolders(folder_);
    }
    const std::string& Folder() const { return folder_; }

    // Writes the case's file into the run's folder and notes what it is.
    std::string Stage(uint64_t index, const Case& c, const std::string& name = "current.wav") {
        std::string path = folder_ + "\\" + name;
        WriteTextFile(path, c.bytes);
        notes_ += Note(index, c) + " -> " + name + "\n";
        return path;
    }
    // Writes the notes of every staged case since the last call.
    void WriteNotes() {
        WriteTextFile(folder_ + "\\current.txt", notes_);
        notes_.clear();
    }

    void Count(const std::string& outcome) { ++outcomes_[outcome]; }

    void Finding(uint64_t index, const Case& c, const std::string& what) {
        std::string base = BinPath("fuzz\\findings\\") + target_ + "_" + HexText(seed_) + "_" + std::to_string(index);
        WriteTextFile(base + ".wav", c.bytes);
        WriteTextFile(base + ".txt", Note(index, c) + "\n" + what + "\n");
        findings_.push_back(Note(index, c) + ": " + what + " (input: " + base + ".wav)");
    }
    const std::vector<std::string>& Findings() const { return findings_; }

    // One line for ./run soak to collect, then the outcomes with counts.
    std::string Summary() const {
        std::string text = "fuzz " + target_ + ": seed " + HexText(seed_) + ", " + std::to_string(cases_) +
                           " cases, " + std::to_string(findings_.size()) + " findings\n";
        for (const auto& outcome : outcomes_) {
            text += "  " + outcome.first + ": " + std::to_string(outcome.second) + "\n";
        }
        for (const std::string& finding : findings_) text += "  finding: " + finding + "\n";
        return text;
    }

private:
    std::string Note(uint64_t index, const Case& c) const {
        return "seed " + HexText(seed_) + " case " + std::to_string(index) + " (" + c.description + ")";
    }
    std::string target_;
    uint64_t seed_;
    uint64_t cases_;
    std::string folder_;
    std::string notes_;
    std::map<std::string, uint64_t> outcomes_;
    std::vector<std::string> findings_;
};

// Every heap of the process is intact: a write past a block shows here, at
// the case that made it, even without Wine's own heap checks.
inline bool HeapsIntact() {
    HANDLE heaps[64];
    DWORD count = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < count && i < 64; ++i) {
        if (!HeapValidate(heaps[i], 0, nullptr)) return false;
    }
    return true;
}

// A file given for replay (KX4_FUZZ_REPLAY): its bytes as the only case.
inline bool ReplayCase(Case* c) {
    std::string path = EnvText("KX4_FUZZ_REPLAY");
    if (path.empty()) return false;
    c->bytes.clear();
    c->description = "replay of " + path;
    c->bytes = ReadAll(path);
    return true;
}

// What a fuzz run is to do: its seed, its count (KX4_FUZZ_CASES, else the
// short form's) or the one file to replay; printed before the first case.
struct Settings {
    uint64_t seed;
    uint64_t cases;
    bool replaying;
    Case replay;
};

inline Settings Begin(const char* what, uint64_t shortCases) {
    Settings s = {RunSeed(), 0, false, Case()};
    s.replaying = ReplayCase(&s.replay);
    s.cases = s.replaying ? 1 : EnvNumber("KX4_FUZZ_CASES", shortCases);
    printf("%s: seed %s, %llu cases\n", what, HexText(s.seed).c_str(), static_cast<unsigned long long>(s.cases));
    fflush(stdout);
    return s;
}

}  // namespace fuzz
