// A run's sound written as it grows: the file a WAV reader takes, its sizes
// mended at the close, silence appended without memory; a file that cannot
// be made is said so, with its path.
#include <gtest/gtest.h>

#include <stdio.h>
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
