// WAV files built byte by byte, for tests that need a file of a given shape:
// chunks in any order, sizes that lie, formats DirectSound may refuse.
#pragma once

#include <math.h>
#include <stdint.h>

#include <string>

namespace wav {

inline std::string Le16(uint32_t v) {
    std::string bytes(2, '\0');
    for (int i = 0; i < 2; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

inline std::string Le32(uint32_t v) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// A chunk with its pad byte when the payload is odd; `declaredBytes` lets the
// header claim another size than the payload has.
inline std::string Chunk(const std::string& id, const std::string& payload, int64_t declaredBytes = -1) {
    uint32_t declared = declaredBytes < 0 ? static_cast<uint32_t>(payload.size()) : static_cast<uint32_t>(declaredBytes);
    std::string bytes = id + Le32(declared) + payload;
    if (payload.size() % 2 != 0) bytes += '\0';
    return bytes;
}

inline std::string Riff(const std::string& form, const std::string& chunks, const std::string& id = "RIFF") {
    return id + Le32(static_cast<uint32_t>(4 + chunks.size())) + form + chunks;
}

// The 16 bytes every "fmt " chunk starts with, then whatever `tail` holds.
inline std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rateHz, uint16_t bits, const std::string& tail = "") {
    uint16_t blockAlign = static_cast<uint16_t>(channels * ((bits + 7) / 8));
    return Le16(tag) + Le16(channels) + Le32(rateHz) + Le32(rateHz * blockAlign) + Le16(blockAlign) + Le16(bits) + tail;
}

// The 16 bytes of "fmt " with every field given, agreeing or not; cbSize 0
// follows for any tag but PCM's.
struct FormatFields {
    uint16_t tag;
    uint16_t channels;
    uint32_t rateHz;
    uint32_t bytesPerSecond;
    uint16_t blockAlign;
    uint16_t bits;
};

inline std::string FmtOf(const FormatFields& f) {
    std::string fmt = Le16(f.tag) + Le16(f.channels) + Le32(f.rateHz) + Le32(f.bytesPerSecond) + Le16(f.blockAlign) +
                      Le16(f.bits);
    return f.tag == 1 ? fmt : fmt + Le16(0);
}

// Mono 16-bit samples of a sine tone; `amplitude` 1.0 is full scale.
inline std::string Tone16(uint32_t rateHz, uint32_t frames, double toneHz, double amplitude) {
    std::string bytes;
    bytes.reserve(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        double v = amplitude * 32767.0 * sin(2.0 * 3.14159265358979323846 * toneHz * i / rateHz);
        bytes += Le16(static_cast<uint16_t>(static_cast<int16_t>(lround(v))));
    }
    return bytes;
}

// Bytes that differ from position to position, so that any misplaced copy shows.
inline std::string Pattern(size_t count, uint32_t seed = 1) {
    std::string bytes(count, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(x >> 16);
    }
    return bytes;
}

inline std::string PcmWave(uint16_t channels, uint32_t rateHz, uint16_t bits, const std::string& samples) {
    return Riff("WAVE", Chunk("fmt ", Fmt(1, channels, rateHz, bits)) + Chunk("data", samples));
}

}  // namespace wav
