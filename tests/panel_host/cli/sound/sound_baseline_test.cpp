// A render's levels against a baseline that differs from it over a span:
// the unmet expectation quotes the baseline's own lines over the span with
// each one's level (not their mean), the level now, and the sounds that
// played in the span, in the baseline and now; a render as its baseline
// says by how much its closest window differs.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "cli/sound/sound_baseline.h"
#include "render/render_levels.h"
#include "temp_folder.h"

using namespace panelhost;

namespace {

enum { RATE_HZ = 1000, WINDOW_FRAMES = RATE_HZ / 100, WINDOWS = 20 };

// One channel: silence, then 10 windows (0.05 s to 0.15 s) at `dbfs`, then silence.
SoundLevels Render(double dbfs) {
    SoundLevels levels;
    StartLevels(&levels, RATE_HZ, 1);
    int16_t level = static_cast<int16_t>(floor(32768.0 * pow(10.0, dbfs / 20.0) + 0.5));
    std::vector<int16_t> samples(WINDOWS * WINDOW_FRAMES, 0);
    for (int f = 5 * WINDOW_FRAMES; f < 15 * WINDOW_FRAMES; ++f) samples[f] = level;
    AddLevels(&levels, samples.data(), samples.size());
    return levels;
}

// Sound03 looping from 0.05 s to 0.15 s, as a flight's timeline holds it.
SoundTimeline Looping() {
    SoundTimeline sound;
    sound.sound.key = "Sound03";
    sound.sound.control = "demo_engine";
    sound.states = {{0, SoundState::Rest}, {0.05, SoundState::Loop}, {0.15, SoundState::Rest}};
    sound.rate = {{0.05, 22050}};
    return sound;
}

const char BASELINE[] =
    "# lines 1 to 6: the header and the lanes\n"
    "channels 1\n"
    "window-ms 10\n"
    "windows 20\n"
    "lanes 1\n"
    "lane Sound03 0.050 looping rate 22050\n"
    "lane Sound03 0.150 stopped\n"
    "0.00 0.05 -80.0\n"   // 8
    "0.05 0.10 -21.0\n"   // 9
    "0.10 0.15 -26.5\n"   // 10
    "0.15 0.20 -80.0\n";  // 11

TEST(SoundBaselineTest, ADifferenceQuotesTheBaselinesOwnLinesAndTheSoundsPlaying) {
    TempFolder folder;
    std::string path = folder.Write("s.baseline", BASELINE);
    const struct {
        const char* what;
        std::vector<SoundTimeline> sounds;
        const char* playing;
    } cases[] = {
        {"the same sound playing", {Looping()}, "; playing then and now: Sound03 (demo_engine)"},
        {"the sound gone now", {}, "; playing in the baseline: Sound03; now: none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ExpectationResult> results = CompareWithBaseline(path, Render(-36), c.sounds, 3.0);
        ASSERT_LE(1u, results.size());
        EXPECT_FALSE(results[0].met);
        EXPECT_EQ(9, results[0].line) << "the line where the span starts";
        EXPECT_EQ(std::string("from 0.05 s to 0.15 s on the channel: -21.0 dBFS (line 9), -26.5 dBFS (line 10) in the "
                              "baseline, -36.0 dBFS now") + c.playing,
                  results[0].found);
    }
}

TEST(SoundBaselineTest, ARenderAsItsBaselineSaysItsLargestDifference) {
    TempFolder folder;
    std::string path = folder.Write("s.baseline", BASELINE);
    std::vector<ExpectationResult> results = CompareWithBaseline(path, Render(-23), {Looping()}, 3.0);
    ASSERT_EQ(1u, results.size());
    EXPECT_TRUE(results[0].met) << results[0].found;
    EXPECT_EQ("the largest difference of a window's level: 3.5 dB at 0.10 s; every lane's change as in the baseline",
              results[0].found);
}

}  // namespace
