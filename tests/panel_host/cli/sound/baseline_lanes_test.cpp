// The lanes of a sound baseline compared with a flight's: the same changes
// (or moved within the tolerance) are no difference; a change missing, added,
// moved further or at another rate is one unmet "baseline" expectation naming
// the sound, the moment and what was then and now; the lines read back as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/sound/baseline_lanes.h"

using namespace panelhost;

namespace {

// Makes one change of a lane. A rate of 0 stands for none: LaneLines below writes no "rate" part
// for a stopped or failed change made without one. A line of 0 suits a change that comes from a
// flight, not from a baseline's text.
LaneChange Change(double seconds, const char* state, long rateHz = 0, int line = 0) {
    LaneChange change;
    change.seconds = seconds;
    change.state = state;
    change.rateHz = rateHz;
    change.line = line;
    return change;
}

const LaneChanges THEN = {{"Sound04", {Change(0.5, "playing", 22050, 12), Change(1.7, "stopped", 0, 13)}}};

// `found` and `lines` run in parallel, one entry for each difference. Only the length of `found`
// is checked before both are indexed, so a new case must give them equal lengths.
struct LaneCase {
    const char* what;
    LaneChanges now;
    std::vector<std::string> found;  // each difference's text, in time order
    std::vector<int> lines;
};

TEST(BaselineLanesTest, EachChangeThatDiffersIsOneUnmetExpectation) {
    // The tolerance holds both ways: 0.54 s is 40 ms after 0.5 s, and 1.66 s is 40 ms before 1.7
    // s. Neither is a difference.
    const std::vector<LaneCase> cases = {
        {"the same", THEN, {}, {}},
        {"moved within 50 ms", {{"Sound04", {Change(0.54, "playing", 22050), Change(1.66, "stopped")}}}, {}, {}},
        {"moved 0.5 s",
         {{"Sound04", {Change(1.0, "playing", 22050), Change(2.2, "stopped")}}},
         {"playing from 0.500 s in the baseline, from 1.000 s now", "stopped from 1.700 s in the baseline, from 2.200 s now"},
         {12, 13}},
        {"another rate",
         {{"Sound04", {Change(0.5, "playing", 11025), Change(1.7, "stopped")}}},
         {"playing from 0.500 s at 22050 Hz in the baseline, at 11025 Hz now"},
         {12}},
        {"missing now",
         {},
         {"playing from 0.500 s in the baseline; now stopped then", "stopped from 1.700 s in the baseline; now stopped then"},
         {12, 13}},
        {"another sound added",
         {{"Sound04", THEN.at("Sound04")}, {"Sound01", {Change(3.0, "looping", 44100)}}},
         {"looping from 3.000 s now; in the baseline stopped then"},
         {9}},
    };
    for (const LaneCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The 9 is the line reported for a change the baseline lacks, which has no line of its
        // own, as for the added Sound01. Changes that THEN does hold report 12 or 13.
        std::vector<ExpectationResult> results = CompareLanes("s.baseline", 9, THEN, c.now);
        // Fatal, because the loop indexes the case's vectors by the number of results.
        ASSERT_EQ(c.found.size(), results.size());
        for (size_t i = 0; i < results.size(); ++i) {
            EXPECT_FALSE(results[i].met);
            EXPECT_EQ("baseline", results[i].kind);
            EXPECT_EQ(c.found[i], results[i].found);
            EXPECT_EQ(c.lines[i], results[i].line);
            EXPECT_EQ("s.baseline", results[i].file);
        }
    }
}

TEST(BaselineLanesTest, TheLinesReadBackAsWritten) {
    LaneChanges lanes = {{"Sound00", {Change(2.222, "looping", 11025), Change(11.0, "stopped")}},
                         {"Sound02", {Change(0.4, "failed")}}};
    std::string text = LaneLines(lanes);
    EXPECT_EQ("lanes 2\nlane Sound00 2.222 looping rate 11025\nlane Sound00 11.000 stopped\nlane Sound02 0.400 failed\n", text);
    LaneChanges read;
    std::string error;
    int line = 1;
    // Starts past the first line feed, which skips "lanes 2". The text must end with a line feed:
    // the last step then lands on text.size() and ends the loop, whereas a failed find would wrap
    // round to 0 and start again.
    for (size_t from = text.find('\n') + 1; from < text.size(); from = text.find('\n', from) + 1) {
        std::string one = text.substr(from, text.find('\n', from) - from);
        ASSERT_TRUE(IsLaneLine(one.c_str()));
        ASSERT_TRUE(ReadLaneLine(one.c_str(), ++line, &read, &error)) << error;
    }
    EXPECT_TRUE(CompareLanes("s.baseline", 1, read, lanes).empty());
    EXPECT_FALSE(IsLaneLine("lanes 2"));
    // `read` already holds Sound00's change at 11.0 s, so 1.0 s is out of order too; the exact
    // message below shows that the unknown state is what gets reported.
    EXPECT_FALSE(ReadLaneLine("lane Sound00 1.0 humming", 7, &read, &error));
    EXPECT_EQ("expected lane KEY SECONDS playing|looping|stopped|failed [rate HZ]", error);
}

// A lane's time is a finite number within the longest run, not before the
// sound's last change; its rate a whole number DirectSound plays at: a line
// that is not so is refused, never compared.
TEST(BaselineLanesTest, ALaneLineOutOfItsRangeIsRefused) {
    const struct {
        const char* line;
        const char* why;  // how the refusal begins
    } cases[] = {
        {"lane Sound00 nan playing rate 22050", "expected the change's time in seconds, from 0 to 86400"},
        {"lane Sound00 inf playing rate 22050", "expected the change's time in seconds, from 0 to 86400"},
        {"lane Sound00 1e308 playing rate 22050", "expected the change's time in seconds, from 0 to 86400"},
        {"lane Sound00 -1 playing rate 22050", "expected the change's time in seconds, from 0 to 86400"},
        {"lane Sound00 86400.5 stopped", "expected the change's time in seconds, from 0 to 86400"},
        {"lane Sound00 1.5s stopped", "expected the change's time in seconds, from 0 to 86400"},
        {"lane Sound00 3.0 playing rate 1e308", "expected a rate of 100 to 200000 Hz (a whole number), not '1e308'"},
        {"lane Sound00 3.0 playing rate 99", "expected a rate of 100 to 200000 Hz"},
        {"lane Sound00 3.0 playing rate 22050.5", "expected a rate of 100 to 200000 Hz"},
        {"lane Sound00 3.0 playing rate", "expected lane KEY SECONDS"},
        {"lane Sound00 3.0 playing rate 22050 more", "expected lane KEY SECONDS"},
        {"lane Sound00 1.0 stopped", "expected Sound00's changes in their order: 1.000 s is before its change at 2.000 s (line 4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LaneChanges read;
        std::string error;
        ASSERT_TRUE(ReadLaneLine("lane Sound00 2.0 playing rate 22050", 4, &read, &error)) << error;
        EXPECT_FALSE(ReadLaneLine(c.line, 5, &read, &error));
        // Position 0 means the error begins with `why`; the rest of the message is left free.
        EXPECT_EQ(0u, error.find(c.why)) << error;
        EXPECT_EQ(1u, read["Sound00"].size()) << "a refused line adds no change";
    }
}

}  // namespace
