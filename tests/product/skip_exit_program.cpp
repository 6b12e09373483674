// A program with a test that passes and one that skips, for the test that
// holds the test programs' exit codes: run whole it must end with the
// skipped code (ctest: skipped), run without the skip with 0 (passed).
#include <gtest/gtest.h>

TEST(SkipExitProgram, Passes) { EXPECT_EQ(2, 1 + 1); }

TEST(SkipExitProgram, Skips) { GTEST_SKIP() << "on purpose: a program that skipped did not pass whole"; }
