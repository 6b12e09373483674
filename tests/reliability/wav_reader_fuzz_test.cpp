// The WAV reader fed mutated files: truncated, bits flipped, bytes and chunk
// sizes overwritten, chunks moved or missing, format fields no one would
// write. Every file either opens with a format block of the shape the buffer
// step relies on and reads within its "data" chunk, or fails with a code;
// nothing crashes, hangs or harms the heap. KX4_FUZZ_CASES sets the count
// (./run soak runs the long form), KX4_FUZZ_SEED the seed, KX4_FUZZ_REPLAY a
// file to run alone.
#include <gtest/gtest.h>

#include <stdio.h>

#include <vector>

#include "sound_module/audio/wave_reader.h"
#include "wav_fuzz.h"

namespace {

enum {
    SHORT_CASES = 3000,
    READ_PIECE_BYTES = 4096,  // a mutated size may claim gigabytes: read in pieces
};

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string CodeName(HRESULT code) { return code == 0 ? "0" : fuzz::HexText(static_cast<uint32_t>(code)); }

// Reads the rest of "data" in pieces; the bytes read, or -1 when a read gave
// more than the chunk had left.
int64_t ReadAllData(cWaveReader* reader, HRESULT* result) {
    std::vector<BYTE> piece(READ_PIECE_BYTES);
    int64_t total = 0;
    for (;;) {
        DWORD before = reader->dataChunk.cksize;
        UINT got = 0;
        *result = ReadWaveData(reader, READ_PIECE_BYTES, piece.data(), &got);
        if (got > READ_PIECE_BYTES || got > before) return -1;
        total += got;
        if (*result != 0 || got == 0) return total;
    }
}

// What the buffer step takes from an open reader: a format block of 18 +
// cbSize bytes, cbSize 0 for PCM.
std::string FormatProblem(const cWaveReader& reader) {
    if (reader.format == nullptr) return "opened without a format block";
    if (reader.format->wFormatTag == WAVE_FORMAT_PCM && reader.format->cbSize != 0) return "PCM block with cbSize";
    if (reader.file == nullptr) return "opened without a file";
    return "";
}

}  // namespace

TEST(WavReaderFuzzTest, MutatedFilesOpenAndReadOrFailWithACode) {
    const fuzz::Settings settings = fuzz::Begin("wav reader fuzz", SHORT_CASES);
    std::vector<fuzz::SeedFile> seeds = fuzz::SeedFiles();
    fuzz::Run run("reader", settings.seed, settings.cases);
    for (uint64_t index = 0; index < settings.cases; ++index) {
        fuzz::Case c = settings.replaying ? settings.replay : fuzz::MakeCase(seeds, settings.seed, index);
        std::string path = run.Stage(index, c);
        run.WriteNotes();

        cWaveReader reader = {};
        HRESULT opened = OpenWave(&reader, Wide(path).c_str());
        std::string problem;
        if (opened == 0) {
            problem = FormatProblem(reader);
            HRESULT read = 0;
            DWORD wholeBytes = reader.dataChunk.cksize;
            int64_t first = ReadAllData(&reader, &read);
            if (first < 0) problem = "a read gave more than the chunk held";
            RewindWave(&reader);
            if (reader.file != nullptr && reader.dataChunk.cksize != wholeBytes) problem = "rewind lost the chunk's size";
            HRESULT again = 0;
            int64_t second = ReadAllData(&reader, &again);
            if (second != first || again != read) problem = "a second read differs from the first";
            run.Count(read == 0 ? "opened, data read" : "opened, data read failed " + CodeName(read));
        } else {
            // A file without "data" keeps its file and block until CloseWave.
            run.Count("open failed " + CodeName(opened));
        }
        CloseWave(&reader);
        if (reader.file != nullptr || reader.format != nullptr) problem = "close left the file or block";
        if (!fuzz::HeapsIntact()) problem = "heap damaged";
        if (!problem.empty()) run.Finding(index, c, problem);
    }
    printf("%s", run.Summary().c_str());
    EXPECT_TRUE(run.Findings().empty()) << run.Summary();
}
