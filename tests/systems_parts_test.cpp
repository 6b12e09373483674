// The systems module's inner tools, linked directly: the lookup table, the
// clamp and the calculator-code access with its fixed text buffer.
#include <gtest/gtest.h>

#include <math.h>

#include <string>

#include "panel_host.h"
#include "systems_module/calculator_access.h"
#include "systems_module/lookup_table.h"

using namespace panelhost;

namespace {

// One copy adds nine points, from (-4, 0) to (12, 160). A second copy starts again at -4 after 12,
// so x values arrive both repeated and out of ascending order.
LookupTable GMeterTable(int copies) {
    LookupTable table;
    for (int copy = 0; copy < copies; ++copy) {
        for (int g = -4; g <= 12; g += 2) table.addPoint(g, 10.0 * g + 40.0);
    }
    return table;
}

}  // namespace

// Between points the value is linear: at 12.5 it is a quarter of the way from 30 down to 0, so 30
// - 0.25 * 30 = 22.5. Outside 0 to 20 the nearest end's value holds.
TEST(LookupTable, InterpolatesBetweenPointsAndHoldsTheEnds) {
    LookupTable table;
    table.addPoint(0, 10);
    table.addPoint(10, 30);
    table.addPoint(20, 0);
    const struct {
        double x, y;
    } cases[] = {{-5, 10}, {0, 10}, {5, 20}, {10, 30}, {12.5, 22.5}, {20, 0}, {99, 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.y, table.valueAt(c.x)) << "x " << c.x;
}

TEST(LookupTable, RepeatedPointsReadTheSame) {
    LookupTable once = GMeterTable(1);
    LookupTable twice = GMeterTable(2);
    EXPECT_EQ(18, twice.count());
    // Steps of 0.25 are exact in binary, so both tables get identical inputs and exact equality is
    // a fair demand. The range runs 2 past each end to cover the held values too.
    for (double g = -6.0; g <= 14.0; g += 0.25) EXPECT_EQ(once.valueAt(g), twice.valueAt(g)) << "G " << g;
}

// NaN compares false with every x, so it must come out as NaN and not as some point's value.
TEST(LookupTable, NotANumberMatchesNoPoint) {
    LookupTable table = GMeterTable(2);
    EXPECT_TRUE(isnan(table.valueAt(NAN)));
    EXPECT_EQ(0.0, LookupTable().valueAt(1.0)) << "an empty table reads 0";
}

TEST(LookupTable, FullTableRefusesMorePoints) {
    LookupTable table;
    for (int i = 0; i < LookupTable::CAPACITY; ++i) table.addPoint(i, i);
    EXPECT_EQ(0, table.room());
    table.addPoint(1000, 0);
    EXPECT_EQ(LookupTable::CAPACITY, table.count());
    // The last accepted point has x and y of CAPACITY - 1, and its value holds beyond the end. Had
    // (1000, 0) been stored, this read would give 0.
    EXPECT_EQ(LookupTable::CAPACITY - 1.0, table.valueAt(1000));
}

TEST(ClampValue, TestsTheUpperBoundFirst) {
    EXPECT_EQ(12.0, clampValue(13.0, -4.0, 12.0));
    EXPECT_EQ(-4.0, clampValue(-6.0, -4.0, 12.0));
    EXPECT_EQ(1.5, clampValue(1.5, -4.0, 12.0));
    // 7 is above the upper bound 5, so 5 returns at once; testing the lower bound first would give
    // 10.
    EXPECT_EQ(5.0, clampValue(7.0, 10.0, 5.0)) << "crossed bounds: the upper wins above it";
    EXPECT_TRUE(isnan(clampValue(NAN, 0.0, 1.0)));
}

class CalculatorAccess : public ::testing::Test {
protected:
    // The call counts in the tests are absolute, so each test has to start from a reset host.
    void SetUp() override {
        ResetHost();
        ImportTable.panelsEntry.fnPtr = FunctionTable();
    }
    size_t CodeCalls() { return CountCalls(PANELS_EXECUTE_CALCULATOR_CODE); }
};

TEST_F(CalculatorAccess, ComposesTheTextsOfTheVariables) {
    SetSimVar("FUEL TANK SELECTOR:1", 4);
    SetSimVar("G FORCE", -1.5);
    setVarInt("L:kx4_fuelselector, number", 2);
    setVarDouble("L:kx4_gmeter, number", 50.0);
    EXPECT_EQ(4, getVarInt("A:FUEL TANK SELECTOR:1, enum"));
    EXPECT_EQ(-1.5, getVarDouble("A:G FORCE, GForce"));
    // An assertion that stops the test, since the lines below index four entries.
    ASSERT_EQ(4u, Calls().size());
    EXPECT_EQ("2 (>L:kx4_fuelselector, number)", Calls()[0].text);
    EXPECT_EQ("50.000000 (>L:kx4_gmeter, number)", Calls()[1].text);
    EXPECT_EQ("(A:FUEL TANK SELECTOR:1, enum)", Calls()[2].text);
    EXPECT_EQ("(A:G FORCE, GForce)", Calls()[3].text);
    EXPECT_EQ(2.0, GetVar("kx4_fuelselector"));
    EXPECT_EQ(50.0, GetVar("kx4_gmeter"));
}

TEST_F(CalculatorAccess, UnevaluableReadsGiveZero) {
    EXPECT_EQ(0, getVarInt("A:NO SUCH THING, enum"));
    EXPECT_EQ(0.0, getVarDouble("A:NO SUCH THING, number"));
    EXPECT_EQ(0.0, getVarDouble("not calculator code"));
    // Failed reads still reach the host, unlike texts refused for their length.
    EXPECT_EQ(3u, CodeCalls());
}

// A composed text must fit cCode with its end: 254 characters run, 255 are
// refused whole (a cut text could write another variable).
TEST_F(CalculatorAccess, TextLongerThanTheBufferIsRefused) {
    auto name = [](size_t letters) { return "L:" + std::string(letters, 'v') + ", number"; };
    auto bare = [](size_t letters) { return std::string(letters, 'v'); };
    // "(" name ")": 12 characters besides the letters.
    SetVar(bare(242), 3.0);
    // This variable exists, so the zeros read below can only come from the refusal.
    SetVar(bare(243), 3.0);
    EXPECT_EQ(3, getVarInt(name(242).c_str()));
    EXPECT_EQ(1u, CodeCalls());
    EXPECT_EQ(0, getVarInt(name(243).c_str()));
    EXPECT_EQ(0.0, getVarDouble(name(243).c_str()));
    EXPECT_EQ(1u, CodeCalls()) << "the long reads never reached the host";
    // "7 (>" name ")": 15 characters besides the letters; "7.000000 (>" 22.
    setVarInt(name(239).c_str(), 7);
    // 240 + 15 = 255 characters, one too many; for the double, 233 + 22 gives the same.
    setVarInt(name(240).c_str(), 7);
    setVarDouble(name(232).c_str(), 7.0);
    setVarDouble(name(233).c_str(), 7.0);
    // One read from before plus the two writes that fit.
    EXPECT_EQ(3u, CodeCalls());
    EXPECT_EQ(7.0, GetVar(bare(239)));
    EXPECT_FALSE(HasVar(bare(240)));
    EXPECT_EQ(7.0, GetVar(bare(232)));
    EXPECT_FALSE(HasVar(bare(233)));
    runCode("1 (>L:plain, number)");
    EXPECT_EQ(1.0, GetVar("plain"));
}
