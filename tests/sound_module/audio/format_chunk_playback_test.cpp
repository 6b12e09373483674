// "fmt " chunks as other tools write them, played by the real module on the
// rendered DirectSound: a float file whose chunk is 16 bytes (Audacity
// writes no cbSize) and one whose cbSize claims more than its chunk holds
// load without a box and sound as written, the whole file once.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "render/sound_render.h"
#include "running_sound_fixture.h"

using namespace panelhost;

namespace {

const double FrameSeconds = 0.055;
const uint32_t RateHz = 22050;
const double ToneHz = 1000;
const double Amplitude = 0.4;
const double Seconds = 0.15;  // shorter than the bytes a misread cbSize would take

std::string FloatTone() {
    std::string data;
    for (uint32_t i = 0; i < static_cast<uint32_t>(Seconds * RateHz); ++i) {
        float v = static_cast<float>(Amplitude * sin(2.0 * 3.14159265358979323846 * ToneHz * i / RateHz));
        data.append(reinterpret_cast<const char*>(&v), sizeof(v));
    }
    return data;
}

struct ChunkCase {
    const char* name;
    std::string fmt;  // the "fmt " chunk's payload
};

class FormatChunkPlaybackTest : public RunningSoundTest {
protected:
    void SetUp() override {
        RunningSoundTest::SetUp();
        ASSERT_TRUE(UseFakeDirectSound(module.Handle(), DsPlayback::Render));
    }
    void TearDown() override {
        RunningSoundTest::TearDown();
        SetDsPlayback(DsPlayback::Device);
    }
};

TEST_F(FormatChunkPlaybackTest, AFloatFileLoadsAndPlaysWhateverItsChunkSays) {
    const ChunkCase cases[] = {
        {"16 bytes, no cbSize", wav::Fmt(3, 1, RateHz, 32)},
        {"cbSize 22 in a chunk of 18", wav::Fmt(3, 1, RateHz, 32, wav::Le16(22))},
        {"cbSize 22 with 2 bytes held", wav::Fmt(3, 1, RateHz, 32, wav::Le16(22) + wav::Le16(32))},
    };
    // The chunk after "fmt " is what a misread cbSize would take as its extension.
    std::string after = wav::Chunk("fact", wav::Le32(static_cast<uint32_t>(Seconds * RateHz)));
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("float.wav", wav::Riff("WAVE", wav::Chunk("fmt ", c.fmt) + after + wav::Chunk("data", FloatTone())));
        StartRunning("[Config]\nMaxSounds=1\n[Sounds]\nSound00=float.wav\n");
        ResetRender();
        ClearMessageBoxes();
        SetVar(ControlOf(0), 1);
        for (int frame = 1; frame <= 8; ++frame) {
            module.Frame();
            RenderTo(frame * FrameSeconds);
        }
        EXPECT_TRUE(MessageBoxes().empty()) << MessageBoxes()[0].text;
        EXPECT_EQ(0, GetVar(ControlOf(0))) << "played once to its end";
        Heard heard = Listen(AsFloats(RenderedSamples()), CurrentRenderFormat().rateHz);
        ASSERT_GE(heard.start, 0) << "nothing was rendered";
        EXPECT_NEAR(Seconds * CurrentRenderFormat().rateHz, heard.end - heard.start + 1, 4) << "the whole file, once";
        EXPECT_NEAR(ToneHz, heard.hz, 5);
        EXPECT_NEAR(Amplitude / sqrt(2.0), heard.rms[0], 0.004);
        module.Stop();
    }
}

}  // namespace
