// The WAV reader on the real mmio functions: files the tests build chunk by
// chunk, and files made by sox in the formats aircraft sounds come in.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "sound_module/audio/wave_reader.h"
#include "temp_folder.h"
#include "test_paths.h"
#include "wav_builder.h"

using namespace wav;

namespace {

// Widens char by char with no code page, so the paths given to it have to be plain ASCII.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The payload of the first top-level chunk of the form with this id, found
// by walking the file independently of mmio; empty when there is none.
std::string FormChunk(const std::string& file, const std::string& id) {
    // Starts at 12, past "RIFF", the form's size and the form type. The condition keeps the whole
    // 8-byte chunk header inside the file before it is read.
    for (size_t at = 12; at + 8 <= file.size();) {
        // The casts to uint8_t stop bytes of 0x80 and above from being sign-extended. The top byte
        // is widened to uint32_t first, as shifting it by 24 in an int could reach the sign bit.
        uint32_t size = static_cast<uint8_t>(file[at + 4]) | static_cast<uint8_t>(file[at + 5]) << 8 |
                        static_cast<uint8_t>(file[at + 6]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(file[at + 7])) << 24;
        // substr stops at the end of the file, so a size that claims too much yields just the
        // bytes there are.
        if (file.compare(at, 4, id) == 0) return file.substr(at + 8, size);
        // Chunks start at even offsets and the pad byte isn't counted in the size: a payload of
        // 3001 bytes advances by 8 + 3001 + 1 = 3010.
        at += 8 + size + (size & 1);
    }
    return std::string();
}

class WaveReaderTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the reader has given up the file by the time the
    // folder object goes.
    void TearDown() override { CloseWave(&reader); }

    // Writes to the same file name at each call. A test that opens several files in a loop
    // therefore calls CloseWave first, or the last file would still be held open while it is
    // overwritten.
    HRESULT Open(const std::string& bytes) {
        path = folder.Write("sound.wav", bytes);
        return OpenWave(&reader, Wide(path).c_str());
    }

    // Reads the rest of the "data" chunk in pieces of `piece` bytes.
    std::string ReadRest(UINT piece, HRESULT* result = nullptr) {
        // Ends at the first failure or at a success with 0 bytes, which marks the end of the data.
        // Bytes of a failing read are not appended, and *result keeps the code of the last call.
        std::string bytes;
        std::vector<BYTE> block(piece);
        for (;;) {
            UINT got = 0;
            HRESULT r = ReadWaveData(&reader, piece, block.data(), &got);
            if (result) *result = r;
            if (r != 0 || got == 0) return bytes;
            bytes.append(reinterpret_cast<char*>(block.data()), got);
        }
    }

    TempFolder folder;
    std::string path;
    // Zeroed, since the tests and TearDown count on null pointers in a reader that has opened
    // nothing.
    cWaveReader reader = {};
};

TEST_F(WaveReaderTest, NewReaderIsEmptyAndCloseLeavesItEmpty) {
    EXPECT_EQ(nullptr, reader.format);
    EXPECT_EQ(nullptr, reader.file);
    ASSERT_EQ(0, Open(PcmWave(1, 22050, 16, Pattern(100))));
    EXPECT_NE(nullptr, reader.file);
    CloseWave(&reader);
    EXPECT_EQ(nullptr, reader.format);
    EXPECT_EQ(nullptr, reader.file);
    CloseWave(&reader);  // twice is harmless
}

TEST_F(WaveReaderTest, StructureFailuresGiveTheirCodes) {
    const std::string data = Chunk("data", Pattern(64));
    const std::string fmt = Chunk("fmt ", Fmt(1, 1, 22050, 16));
    // The rows follow the order in which opening proceeds: RIFF form, "fmt ", then "data". The
    // last row declares 40 bytes but holds 16 + 2 + 2 = 20, so the 16 common bytes are readable
    // and the failure comes from the extension.
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT code;
        bool formatKept;  // the file got as far as the search for "data"
    } cases[] = {
        {"first chunk not RIFF", Riff("WAVE", fmt + data, "RIFX"), MMIOERR_INVALIDFILE, false},
        {"a LIST at the start", Riff("WAVE", fmt + data, "LIST"), MMIOERR_INVALIDFILE, false},
        {"RIFF of another form", Riff("AVI ", fmt + data), MMIOERR_INVALIDFILE, false},
        {"empty file", "", MMIOERR_CHUNKNOTFOUND, false},
        {"no fmt chunk", Riff("WAVE", data), MMIOERR_CHUNKNOTFOUND, false},
        {"no data chunk", Riff("WAVE", fmt), MMIOERR_CHUNKNOTFOUND, true},
        {"fmt of 14 bytes", Riff("WAVE", Chunk("fmt ", Fmt(1, 1, 22050, 16).substr(0, 14)) + data), E_FAIL, false},
        {"fmt cut by the end of the file", Riff("WAVE", "fmt " + Le32(16) + Fmt(1, 1, 22050, 16).substr(0, 10)),
         E_FAIL, false},
        {"an extension cut by the end of the file",
         Riff("WAVE", "fmt " + Le32(40) + Fmt(0x11, 1, 22050, 4, Le16(22) + "ab")), E_FAIL, false},
    };
    for (Case& c : cases) {
        // Needed because the "no data chunk" row leaves its file and format in the reader until
        // they are closed.
        CloseWave(&reader);
        EXPECT_EQ(c.code, Open(c.bytes)) << c.name;
        EXPECT_EQ(c.formatKept, reader.format != nullptr) << c.name;
        EXPECT_EQ(c.formatKept, reader.file != nullptr) << c.name << ": the file stays open with its format";
    }
}

TEST_F(WaveReaderTest, MissingFileGivesTheSystemsCode) {
    std::string missing = folder.Path("nothing.wav");
    // The plain Win32 code comes back, not one wrapped into an HRESULT. Such codes are positive,
    // so success has to be tested as equal to 0, not as "not negative".
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenWave(&reader, Wide(missing).c_str()));
    std::string noFolder = folder.Path("no folder\\nothing.wav");
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, OpenWave(&reader, Wide(noFolder).c_str()));
    EXPECT_EQ(nullptr, reader.file);
}

TEST_F(WaveReaderTest, PcmFormatIsEighteenBytesWithZeroCbSize) {
    // The file's 18-byte "fmt " claims 22 extra bytes; PCM takes none.
    std::string samples = Pattern(400);
    ASSERT_EQ(0, Open(Riff("WAVE", Chunk("fmt ", Fmt(1, 2, 44100, 16, Le16(22))) + Chunk("data", samples))));
    ASSERT_NE(nullptr, reader.format);
    EXPECT_EQ(WAVE_FORMAT_PCM, reader.format->wFormatTag);
    EXPECT_EQ(2, reader.format->nChannels);
    EXPECT_EQ(44100u, reader.format->nSamplesPerSec);
    // 2 channels of 16 bits make a block of 4 bytes, and 44100 blocks a second make 176400.
    EXPECT_EQ(176400u, reader.format->nAvgBytesPerSec);
    EXPECT_EQ(4, reader.format->nBlockAlign);
    EXPECT_EQ(16, reader.format->wBitsPerSample);
    EXPECT_EQ(0, reader.format->cbSize);
    EXPECT_EQ(samples, ReadRest(1000)) << "the data chunk is found past the longer fmt chunk";
}

TEST_F(WaveReaderTest, OtherFormatsCarryTheirExtraBytes) {
    std::string fmt = Fmt(0x11, 1, 22050, 4, Le16(2) + "\xF9\x01");
    ASSERT_EQ(0, Open(Riff("WAVE", Chunk("fmt ", fmt) + Chunk("data", Pattern(256)))));
    ASSERT_NE(nullptr, reader.format);
    EXPECT_EQ(2, reader.format->cbSize);
    // WAVEFORMATEX is packed to 18 bytes, so cbSize at offset 16 and the extra bytes at 18 lie
    // just as in the chunk and one memcmp covers them all.
    EXPECT_EQ(0, memcmp(fmt.data(), reader.format, 20)) << "a 20-byte block: the 16, cbSize and its 2 bytes";
}

// cbSize only where the "fmt " chunk holds it, and never an extension past
// the chunk's end: what the chunk holds after its 18 bytes is the most a
// format block takes (a larger cbSize is cut to it), so the chunk after
// "fmt " is never read as part of the format.
TEST_F(WaveReaderTest, AFormatBlockTakesOnlyWhatItsChunkHolds) {
    // Placed straight after "fmt " so that a read past that chunk's end would bring these bytes
    // into the format block.
    const std::string fact = Chunk("fact", Le32(100));
    const std::string extension = Le16(32) + Le32(3) + "0123456789abcdef";  // 22 bytes: bits, mask, subtype
    // The expected cbSize is the smaller of the stated value and the payload beyond 18 bytes. With
    // 22 stated in a payload of 22 bytes, 22 - 18 = 4 remain, so the block says 4. With 2 stated
    // and 6 held it stays 2 and the padding is ignored.
    struct Case {
        const char* name;
        std::string fmt;             // the "fmt " chunk's payload
        WORD cbSize;                 // what the block says
        std::string extensionBytes;  // what follows cbSize in the block
    } cases[] = {
        {"16-byte float, as Audacity writes it", Fmt(3, 1, 22050, 32), 0, ""},
        {"17 bytes: half a cbSize", Fmt(3, 1, 22050, 32) + "\x05", 0, ""},
        {"18-byte float", Fmt(3, 1, 22050, 32, Le16(0)), 0, ""},
        {"cbSize 22 with 4 bytes held", Fmt(0xFFFE, 1, 22050, 32, Le16(22) + extension.substr(0, 4)), 4,
         extension.substr(0, 4)},
        {"cbSize 22 with none held", Fmt(0xFFFE, 1, 22050, 32, Le16(22)), 0, ""},
        {"cbSize 2 in a longer chunk", Fmt(0x11, 1, 22050, 4, Le16(2) + "\xF9\x01" + "pad!"), 2, "\xF9\x01"},
        {"a whole extensible block", Fmt(0xFFFE, 1, 22050, 32, Le16(22) + extension), 22, extension},
    };
    std::string samples = Pattern(4 * 3000);  // 0.14 s of mono float
    for (const Case& c : cases) {
        CloseWave(&reader);
        ASSERT_EQ(0, Open(Riff("WAVE", Chunk("fmt ", c.fmt) + fact + Chunk("data", samples)))) << c.name;
        ASSERT_NE(nullptr, reader.format) << c.name;
        EXPECT_EQ(0, memcmp(c.fmt.data(), reader.format, 16)) << c.name << ": the 16 bytes every format shares";
        EXPECT_EQ(c.cbSize, reader.format->cbSize) << c.name;
        std::string held(reinterpret_cast<const char*>(reader.format) + 18, reader.format->cbSize);
        EXPECT_EQ(c.extensionBytes, held) << c.name << ": the chunk's own bytes";
        // cksize is what is left to read; straight after opening that is the whole payload.
        EXPECT_EQ(samples.size(), reader.dataChunk.cksize) << c.name;
        EXPECT_EQ(samples, ReadRest(4096)) << c.name;
    }
}

TEST_F(WaveReaderTest, ChunksAroundAndBeforeAreSkipped) {
    std::string samples = Pattern(3001);  // odd: a pad byte follows
    std::string fmt = Chunk("fmt ", Fmt(1, 1, 8000, 8));
    std::string list = Chunk("LIST", "INFO" + Chunk("INAM", "engine start"));
    std::string cue = Chunk("cue ", Le32(1) + std::string(24, '\x01'));
    struct Case {
        const char* name;
        std::string chunks;
    } cases[] = {
        {"data before fmt", Chunk("data", samples) + fmt},
        {"LIST and cue around", list + fmt + cue + Chunk("data", samples) + cue + list},
        {"odd chunk before data", fmt + Chunk("note", "abc") + Chunk("data", samples)},
        {"two data chunks: the first", fmt + Chunk("data", samples) + Chunk("data", Pattern(50, 9))},
    };
    for (Case& c : cases) {
        CloseWave(&reader);
        ASSERT_EQ(0, Open(Riff("WAVE", c.chunks))) << c.name;
        EXPECT_EQ(8000u, reader.format->nSamplesPerSec) << c.name;
        EXPECT_EQ(samples.size(), reader.dataChunk.cksize) << c.name;
        // 3001 bytes come as five reads of 512 and one of 441, and the pad byte is not handed out
        // as sound.
        EXPECT_EQ(samples, ReadRest(512)) << c.name;
    }
}

TEST_F(WaveReaderTest, DataBeyondTheEndReadsToTheEndThenFails) {
    std::string samples = Pattern(5000);
    // The header declares 20000 bytes over a payload of 5000. Opening succeeds all the same, and
    // the shortage shows when the data is read.
    ASSERT_EQ(0, Open(Riff("WAVE", Chunk("fmt ", Fmt(1, 1, 22050, 16)) + Chunk("data", samples, 20000))));
    EXPECT_EQ(20000u, reader.dataChunk.cksize);
    std::vector<BYTE> block(20000);
    // Starts at 99 so that the 0 expected below must have been written by the reader.
    UINT got = 99;
    EXPECT_EQ(E_FAIL, ReadWaveData(&reader, 20000, block.data(), &got));
    EXPECT_EQ(0u, got);
    EXPECT_EQ(0, memcmp(samples.data(), block.data(), samples.size())) << "what the file holds was copied";
}

TEST_F(WaveReaderTest, ReadsAcrossBufferRefillsAndRewindsToTheSameBytes) {
    std::string samples = Pattern(100003);  // many refills of the 8 KB I/O buffer
    ASSERT_EQ(0, Open(PcmWave(1, 22050, 8, samples)));

    // The extra 100 bytes make the request larger than the chunk, so the reader has to limit it
    // itself.
    std::vector<BYTE> whole(samples.size() + 100);
    UINT got = 0;
    ASSERT_EQ(0, ReadWaveData(&reader, static_cast<UINT>(whole.size()), whole.data(), &got));
    EXPECT_EQ(samples.size(), got) << "never more than the chunk holds";
    EXPECT_EQ(0u, reader.dataChunk.cksize);
    EXPECT_EQ(samples, std::string(reinterpret_cast<char*>(whole.data()), got));
    // Reading at the end is a success with 0 bytes, not an error; ReadRest relies on this to stop.
    ASSERT_EQ(0, ReadWaveData(&reader, 10, whole.data(), &got));
    EXPECT_EQ(0u, got) << "drained";

    RewindWave(&reader);
    EXPECT_EQ(samples.size(), reader.dataChunk.cksize);
    // Twelve reads of 7777 and one of 6679. As 7777 doesn't divide 8192, the pieces cross the
    // buffer's refills at shifting places.
    EXPECT_EQ(samples, ReadRest(7777)) << "a second full read, in pieces";
    RewindWave(&reader);
    EXPECT_EQ(samples, ReadRest(static_cast<UINT>(samples.size())));
}

// Files made by sox, as an aircraft's sound designer would make them.
TEST(SoxWaveTest, EveryFormatOpensWithItsFormatBlockAndData) {
    struct Case {
        const char* file;
        WORD tag;
        WORD channels;
        WORD bits;
        WORD cbSize;
    } cases[] = {
        {"pcm8.wav", WAVE_FORMAT_PCM, 1, 8, 0},
        {"pcm16.wav", WAVE_FORMAT_PCM, 2, 16, 0},
        {"pcm24.wav", WAVE_FORMAT_PCM, 1, 24, 0},
        {"float32.wav", 3, 1, 32, 0},
        {"ima_adpcm.wav", 0x11, 1, 4, 2},
        {"mulaw.wav", 7, 1, 8, 0},
        {"extensible24.wav", 0xFFFE, 1, 24, 22},
        {"extensible_quad.wav", 0xFFFE, 4, 16, 22},
    };
    for (const Case& c : cases) {
        std::string path = BinPath("audio_data\\") + c.file;
        std::string file = ReadAll(path);
        ASSERT_FALSE(file.empty()) << path;
        // The expected bytes come from FormChunk's own walk, so a mistake in the mmio path can't
        // hide in both sides of the comparison.
        std::string fmt = FormChunk(file, "fmt ");
        std::string data = FormChunk(file, "data");

        cWaveReader reader = {};
        ASSERT_EQ(0, OpenWave(&reader, Wide(path).c_str())) << c.file;
        EXPECT_EQ(c.tag, reader.format->wFormatTag) << c.file;
        EXPECT_EQ(c.channels, reader.format->nChannels) << c.file;
        EXPECT_EQ(22050u, reader.format->nSamplesPerSec) << c.file;
        EXPECT_EQ(c.bits, reader.format->wBitsPerSample) << c.file;
        EXPECT_EQ(c.cbSize, reader.format->cbSize) << c.file;
        // With cbSize 0 just the 16 common bytes are compared, as the file may hold no cbSize at
        // all. Otherwise it is 16 + 2 + cbSize: 20 for the ADPCM file and 40 for the extensible
        // ones.
        EXPECT_EQ(0, memcmp(fmt.data(), reader.format, 16u + (c.cbSize ? 2u + c.cbSize : 0u))) << c.file;

        // An ASSERT, since the read below asks for data.size() bytes and means little if the
        // chunk's size differs.
        ASSERT_EQ(data.size(), reader.dataChunk.cksize) << c.file;
        std::vector<BYTE> bytes(data.size());
        UINT got = 0;
        EXPECT_EQ(0, ReadWaveData(&reader, static_cast<UINT>(bytes.size()), bytes.data(), &got)) << c.file;
        EXPECT_EQ(data, std::string(reinterpret_cast<char*>(bytes.data()), got)) << c.file;
        CloseWave(&reader);
    }
}

}  // namespace
