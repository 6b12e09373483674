// A long run's render in constant memory: streamed, the render hands every
// span to its sink as it mixes it, exactly the samples it would have kept,
// and keeps only its last seconds; its levels (and their octave bands),
// window by window, are those of the samples, kept or streamed.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "render/render_levels.h"
#include "rendered_sound_fixture.h"

using namespace panelhost;

namespace {

// A sink for StreamRender: context is the vector to append to. Frames are stereo, so each brings
// two samples.
void Collect(const int16_t* samples, uint32_t frames, void* context) {
    std::vector<int16_t>* all = static_cast<std::vector<int16_t>*>(context);
    all->insert(all->end(), samples, samples + 2 * frames);
}

}  // namespace

class StreamedRenderTest : public RenderedSoundTest {
protected:
    // The sink's context is a local of the test's body, already gone when this runs, so the sink
    // is removed before the base class tears down.
    void TearDown() override {
        StreamRender(nullptr, nullptr);
        RenderedSoundTest::TearDown();
    }
    // A loop, a one-shot at another rate and a pan: 20 s of scenario.
    void Fly() {
        WriteTone("loop.wav", 0.5, 44100, 0.4, 330);
        WriteTone("shot.wav", 0.3, 22050, 0.6, 1200);
        Start("[Config]\nMaxSounds=2\n[Sounds]\nSound00=loop.wav\nSound01=shot.wav\n[LVars]\nLvar00=loop\n"
              "Lvar01=shot\n[Pan_Variables]\nLvar00=loop_pan\n");
        SetVar("loop", 2);
        for (int frame = 0; frame < 364; ++frame) {
            // The shot starts at frames 10, 50 and so on to 330; at 0.3 s, about six frames, each
            // has ended long before the next.
            if (frame % 40 == 10) SetVar("shot", 1);
            // The pan switches sides every 50 frames: 2500 from frame 0, -3000 from frame 50.
            if (frame % 50 == 0) SetVar("loop_pan", (frame / 50) % 2 ? -3000 : 2500);
            Step();
        }
    }
};

TEST_F(StreamedRenderTest, TheSinkGetsTheSamplesTheRenderWouldKeepAndTheRenderKeepsItsTail) {
    Fly();
    std::vector<int16_t> kept = RenderedSamples();
    SoundLevels keptLevels = RenderedLevels();
    module.Stop();

    std::vector<int16_t> streamed;
    StreamRender(Collect, &streamed);
    Fly();
    EXPECT_TRUE(kept == streamed) << "the sink's samples";
    const size_t tail = 2 * 2 * CurrentRenderFormat().rateHz * 2;  // two of its two seconds, stereo
    EXPECT_LE(RenderedSamples().size(), tail) << "the render kept more than its tail";
    EXPECT_EQ(RenderedFrames(), RenderedSamplesFrom() + static_cast<int64_t>(RenderedSamples().size() / 2));
    EXPECT_TRUE(std::equal(RenderedSamples().begin(), RenderedSamples().end(), kept.end() - RenderedSamples().size()))
        << "the tail is the timeline's end";
    EXPECT_TRUE(keptLevels.sumSquares == RenderedLevels().sumSquares);
    EXPECT_TRUE(keptLevels.peak == RenderedLevels().peak);
    EXPECT_TRUE(keptLevels.bandDb == RenderedLevels().bandDb) << "the octave bands";
    EXPECT_EQ(9, keptLevels.bands);
}

TEST_F(StreamedRenderTest, EachWindowsLevelAndPeakAreThoseOfItsSamples) {
    Fly();
    const std::vector<int16_t>& samples = RenderedSamples();
    const SoundLevels& levels = RenderedLevels();
    const int window = static_cast<int>(CurrentRenderFormat().rateHz) / 100;
    ASSERT_EQ(window, levels.windowFrames);
    // Rounded up, so a last window that is only partly filled counts too: 481 frames in windows of
    // 480 make 2.
    ASSERT_EQ(static_cast<int>((samples.size() / 2 + window - 1) / window), levels.Windows());
    int checked = 0;
    // Every seventh window is checked, but not the last, which may be short while the sums below
    // assume a full one.
    for (int w = 0; w + 1 < levels.Windows(); w += 7) {
        for (int c = 0; c < 2; ++c) {
            double sum = 0;
            int peak = 0;
            for (int i = w * window; i < (w + 1) * window; ++i) {
                int v = samples[2 * i + c];
                sum += static_cast<double>(v) * v;
                peak = abs(v) > peak ? abs(v) : peak;
            }
            double rms = sqrt(sum / window) / 32768;
            ASSERT_NEAR(rms, WindowRms(levels, w, c), 1e-6 + rms * 1e-6) << "window " << w;
            ASSERT_EQ(peak, levels.peak[2 * w + c]) << "window " << w;
            // Counts the checks made on audible sound, so that silence matching silence cannot
            // pass the test.
            checked += rms > 0.01;
        }
    }
    EXPECT_GT(checked, 100) << "the run was heard";
    double whole = 0;
    // Even indices are the left channel, over the first 100 windows, or 1 s. Squares are averaged
    // before the root is taken: windows at 0 and 0.4 give 0.283 together, not 0.2.
    for (size_t i = 0; i < 2 * 100 * static_cast<size_t>(window); i += 2) whole += samples[i] * static_cast<double>(samples[i]);
    EXPECT_NEAR(sqrt(whole / (100.0 * window)) / 32768, LevelsRms(levels, 0, 0, 100), 1e-6);
}
