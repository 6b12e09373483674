// A run's sound written as it grows: the file a WAV reader takes, its sizes
// mended at the close, silence appended without memory; a file that cannot
// be made is said so, with its path; a file past the limit of a RIFF file's
// sizes is RF64 where room was kept for it (the limit lowered for the test).
#include <gtest/gtest.h>

#include <stdio.h>
#include <ctype.h>   // isalnum
#include <string.h>  // memcmp

#include <string>
#include <vector>

#include "file_bytes.h"
#include "render/wav_stream.h"
#include "temp_folder.h"

using namespace panelhost;

namespace {

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

}  // namespace

TEST(WavStreamTest, AFileWrittenInPiecesIsAWholeWavFile) {
    TempFolder folder;
    std::string path = folder.Write("sound.wav", "");  // the folder removes it after
    std::vector<int16_t> samples;
    for (int i = 0; i < 2 * 1000; ++i) samples.push_back(static_cast<int16_t>(i * 17 - 9000));
    WavStream wav;
    ASSERT_TRUE(wav.Open(path, 2, 48000)) << wav.Error();
    ASSERT_TRUE(wav.Append(samples.data(), 400));
    ASSERT_TRUE(wav.AppendSilence(5000));
    ASSERT_TRUE(wav.Append(samples.data() + 800, 600));
    EXPECT_EQ(6000u, wav.Frames());
    ASSERT_TRUE(wav.Close()) << wav.Error();
    std::string bytes = ReadAll(path);
    ASSERT_EQ(44u + 6000 * 4, bytes.size());
    EXPECT_EQ("RIFF", bytes.substr(0, 4));
    EXPECT_EQ(bytes.size() - 8, Le32(bytes, 4));
    EXPECT_EQ("WAVEfmt ", bytes.substr(8, 8));
    EXPECT_EQ(48000u, Le32(bytes, 24));
    EXPECT_EQ("data", bytes.substr(36, 4));
    EXPECT_EQ(6000u * 4, Le32(bytes, 40));
    EXPECT_EQ(0, memcmp(bytes.data() + 44, samples.data(), 400 * 4));
    EXPECT_EQ(std::string(5000 * 4, '\0'), bytes.substr(44 + 400 * 4, 5000 * 4));
    EXPECT_EQ(0, memcmp(bytes.data() + 44 + 5400 * 4, samples.data() + 800, 600 * 4));
}

// A file where the folder should be: nothing can be written there.
TEST(WavStreamTest, AFileThatCannotBeMadeSaysSoWithItsPath) {
    TempFolder folder;
    std::string blocker = folder.Write("out", "not a folder");
    WavStream wav;
    EXPECT_FALSE(wav.Open(blocker + "\\sound.wav", 2, 48000));
    EXPECT_TRUE(wav.Failed());
    EXPECT_NE(std::string::npos, wav.Error().find(blocker + "\\sound.wav")) << wav.Error();
    int16_t frame[2] = {1, 2};
    EXPECT_FALSE(wav.Append(frame, 1));
    EXPECT_FALSE(wav.Close());
}

static uint64_t Le64(const std::string& bytes, size_t at) {
    return static_cast<uint64_t>(Le32(bytes, at)) | (static_cast<uint64_t>(Le32(bytes, at + 4)) << 32);
}

// The plain limit lowered for one test: what 4 GB are to a real run.
struct LoweredLimit {
    explicit LoweredLimit(uint64_t dataBytes) { WavStream::SetPlainLimitForTests(dataBytes); }
    ~LoweredLimit() { WavStream::SetPlainLimitForTests(0); }
};

struct LongStreamCase {
    const char* what;
    uint64_t expectedFrames;  // what the stream was told at its open
    uint64_t writtenFrames;
    const char* id;           // what the file starts with
    size_t headerBytes;
    bool cut;
};

class WavStreamLengthTest : public ::testing::TestWithParam<LongStreamCase> {};

// The limit at 4000 bytes of data: 1000 stereo frames.
TEST_P(WavStreamLengthTest, TheFileIsRiffUnderTheLimitAndRf64PastItWhereRoomWasKept) {
    const LongStreamCase& c = GetParam();
    LoweredLimit limit(4000);
    TempFolder folder;
    std::string path = folder.Write("sound.wav", "");
    std::vector<int16_t> samples(2 * c.writtenFrames);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 31);
    WavStream wav;
    ASSERT_TRUE(wav.Open(path, 2, 48000, c.expectedFrames)) << wav.Error();
    ASSERT_TRUE(wav.Append(samples.data(), static_cast<size_t>(c.writtenFrames / 2)));
    ASSERT_TRUE(wav.Append(samples.data() + c.writtenFrames / 2 * 2, static_cast<size_t>(c.writtenFrames - c.writtenFrames / 2)));
    ASSERT_TRUE(wav.Close()) << wav.Error();
    EXPECT_EQ(c.cut, wav.Cut());
    std::string bytes = ReadAll(path);
    uint64_t kept = c.cut ? 1000 : c.writtenFrames;
    ASSERT_EQ(c.headerBytes + kept * 4, bytes.size());
    EXPECT_EQ(c.id, bytes.substr(0, 4));
    EXPECT_EQ("WAVE", bytes.substr(8, 4));
    EXPECT_EQ("data", bytes.substr(c.headerBytes - 8, 4));
    EXPECT_EQ("fmt ", bytes.substr(c.headerBytes - 32, 4));
    EXPECT_EQ(0, memcmp(bytes.data() + c.headerBytes, samples.data(), static_cast<size_t>(kept * 4)));
    if (std::string(c.id) == "RF64") {
        // Its 32-bit sizes say "see ds64"; ds64 holds the RIFF and data sizes and the frames.
        EXPECT_EQ(0xFFFFFFFFu, Le32(bytes, 4));
        EXPECT_EQ(0xFFFFFFFFu, Le32(bytes, c.headerBytes - 4));
        EXPECT_EQ("ds64", bytes.substr(12, 4));
        EXPECT_EQ(28u, Le32(bytes, 16));
        EXPECT_EQ(bytes.size() - 8, Le64(bytes, 20));
        EXPECT_EQ(kept * 4, Le64(bytes, 28));
        EXPECT_EQ(kept, Le64(bytes, 36));
        EXPECT_EQ(0u, Le32(bytes, 44));
        EXPECT_TRUE(wav.Wide());
        return;
    }
    EXPECT_EQ(bytes.size() - 8, Le32(bytes, 4));
    EXPECT_EQ(kept * 4, Le32(bytes, c.headerBytes - 4));
    EXPECT_FALSE(wav.Wide());
    if (c.headerBytes > 44) {
        EXPECT_EQ("JUNK", bytes.substr(12, 4));  // the room it kept, unused
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, WavStreamLengthTest,
    ::testing::Values(LongStreamCase{"short, told so", 500, 500, "RIFF", 44, false},
                      LongStreamCase{"short, told nothing", 0, 1000, "RIFF", 44, false},
                      LongStreamCase{"told long, stays short", 1000, 800, "RIFF", 80, false},
                      LongStreamCase{"told long, grows long", 1000, 1500, "RF64", 80, false},
                      LongStreamCase{"told short, grows long", 100, 1500, "RIFF", 44, true}),
    [](const ::testing::TestParamInfo<LongStreamCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });
