// The systems module's inner tools, linked directly: the lookup table, the
// clamp and the calculator-code access with its fixed text buffer.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>   // snprintf
#include <string.h>  // memcpy

#include <string>
#include <vector>

#include "gauge_host/panel_host.h"
#include "systems_module/calculator_access.h"
#include "systems_module/lookup_table.h"

using namespace panelhost;

namespace {

// Tries the module's arithmetic and text helpers as ordinary functions, with no module loaded.
// Table and clamp results are compared with values worked out by hand, while the number formatter
// is held against snprintf over a large set of doubles and several buffer sizes. The
// calculator-code tests run against the host itself and share its state, so their fixture resets
// it and supplies the function table before anything is read or written.
LookupTable GMeterTable(int copies) {
    LookupTable table;
    for (int copy = 0; copy < copies; ++copy) {
        // Nine points, from -4 giving 0 to 12 giving 160. A second copy starts again at -4, as
        // repeated starts of the module do.
        for (int g = -4; g <= 12; g += 2) table.addPoint(g, 10.0 * g + 40.0);
    }
    return table;
}

}  // namespace

TEST(LookupTable, InterpolatesBetweenPointsAndHoldsTheEnds) {
    LookupTable table;
    table.addPoint(0, 10);
    table.addPoint(10, 30);
    table.addPoint(20, 0);
    const struct {
        // Between points the value follows the straight line: 12.5 is a quarter of the way from 30
        // down to 0, so 30 - 7.5 = 22.5. Outside, -5 and 99 take the value of the nearest end.
        double x, y;
    } cases[] = {{-5, 10}, {0, 10}, {5, 20}, {10, 30}, {12.5, 22.5}, {20, 0}, {99, 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.y, table.valueAt(c.x)) << "x " << c.x;
}

TEST(LookupTable, RepeatedPointsReadTheSame) {
    LookupTable once = GMeterTable(1);
    LookupTable twice = GMeterTable(2);
    // Repeated points are stored, not merged: 2 * 9 = 18.
    EXPECT_EQ(18, twice.count());
    // Steps of 0.25 are exact in binary and land on the points themselves, where two equal x
    // values meet. A division by their zero distance would show up here.
    for (double g = -6.0; g <= 14.0; g += 0.25) EXPECT_EQ(once.valueAt(g), twice.valueAt(g)) << "G " << g;
}

TEST(LookupTable, NotANumberMatchesNoPoint) {
    LookupTable table = GMeterTable(2);
    // Comparisons with NaN are false, so no point or end catches it and the result must stay NaN
    // instead of turning into some valid position.
    EXPECT_TRUE(isnan(table.valueAt(NAN)));
    EXPECT_EQ(0.0, LookupTable().valueAt(1.0)) << "an empty table reads 0";
}

TEST(LookupTable, FullTableRefusesMorePoints) {
    LookupTable table;
    for (int i = 0; i < LookupTable::CAPACITY; ++i) table.addPoint(i, i);
    EXPECT_EQ(0, table.room());
    // Had this point been taken, reading at 1000 would give 0. The table drops it and still holds
    // its last value, CAPACITY - 1.
    table.addPoint(1000, 0);
    EXPECT_EQ(LookupTable::CAPACITY, table.count());
    EXPECT_EQ(LookupTable::CAPACITY - 1.0, table.valueAt(1000));
}

TEST(ClampValue, TestsTheUpperBoundFirst) {
    EXPECT_EQ(12.0, clampValue(13.0, -4.0, 12.0));
    EXPECT_EQ(-4.0, clampValue(-6.0, -4.0, 12.0));
    EXPECT_EQ(1.5, clampValue(1.5, -4.0, 12.0));
    // 7 is above the upper bound 5 and gives 5. Testing the lower bound first would find 7 below
    // 10 and give 10.
    EXPECT_EQ(5.0, clampValue(7.0, 10.0, 5.0)) << "crossed bounds: the upper wins above it";
    EXPECT_TRUE(isnan(clampValue(NAN, 0.0, 1.0)));
}

// [SECTION] The written number's text

namespace {

std::string PrintedText(double value, int sizeBytes) {
    std::vector<char> text(static_cast<size_t>(sizeBytes));
    int length = snprintf(text.data(), text.size(), "%f", value);
    // snprintf returns the length the whole text needs, without its end, even when it was cut. A
    // length equal to the size therefore does not fit.
    return length >= 0 && length < sizeBytes ? std::string(text.data()) : "(does not fit)";
}

std::string FixedText(double value, int sizeBytes) {
    std::vector<char> text(static_cast<size_t>(sizeBytes));
    // With a size of 0 the vector may have no storage at all, so the function has to refuse before
    // it writes anything.
    int length = FixedSixText(text.data(), sizeBytes, value);
    if (length < 0) return "(does not fit)";
    EXPECT_EQ(strlen(text.data()), static_cast<size_t>(length));
    return text.data();
}

double FromBits(uint64_t bits) {
    double value;
    // The bits are copied because reading a uint64_t through a double pointer would break the
    // language's aliasing rules.
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// Values the G-meter writes, the edges of doubles, and a spread of every
// magnitude: the text "%f" gives is the one written.
std::vector<double> FormatterValues() {
    // Values such as 0.0000015 lie close to half of the sixth decimal, where the exact binary
    // value decides the rounding. Others, such as 0.9999995, may carry into the whole part.
    std::vector<double> values = {0.0, -0.0, NAN, -NAN, INFINITY, -INFINITY, 1e-320, -4.9e-324,
                                  0.0000005, 0.0000015, 0.0000025, 0.0000004999999, 0.99999949999,
                                  0.9999995, 999999.9999995, 45.0000005, 159.9999995, 160.0, 1.7976931348623157e308,
                                  -1.7976931348623157e308, 2.2250738585072014e-308, 9007199254740993.0};
    // Covers 0 to 160, the meter's whole range, in thousandths.
    for (int step = 0; step <= 160000; ++step) values.push_back(step / 1000.0);
    // The range runs past both ends on purpose: the smallest powers become subnormal or zero, and
    // 2.5 times 10 to the 308 overflows to infinity.
    for (int exponent = -330; exponent <= 308; ++exponent) {
        for (double mantissa : {1.0, 1.5, 2.5, 3.3333333333333335, 5.0, 9.999999}) {
            values.push_back(mantissa * pow(10.0, exponent));
            values.push_back(-mantissa * pow(10.0, exponent));
        }
    }
    uint64_t bits = 0x9E3779B97F4A7C15ull;  // a fixed sequence over every bit pattern
    for (int i = 0; i < 200000; ++i) {
        // Shifts and exclusive-ors never leave zero, so the start value must not be 0. The fixed
        // start makes a failure repeatable.
        bits ^= bits << 13;
        bits ^= bits >> 7;
        bits ^= bits << 17;
        values.push_back(FromBits(bits));
    }
    return values;
}

}  // namespace

TEST(FixedSixText, GivesTheTextOfPercentF) {
    int mismatches = 0;
    for (double value : FormatterValues()) {
        // 512 bytes hold even the largest double, which needs 309 digits, a sign, a point and six
        // decimals. 9 and 8 lie on either side of what "1.000000" needs.
        for (int sizeBytes : {512, static_cast<int>(CODE_SIZE), 9, 8}) {
            std::string printed = PrintedText(value, sizeBytes);
            std::string fixed = FixedText(value, sizeBytes);
            if (printed == fixed) continue;
            // Only the first ten differences are printed, but counting goes on for the total
            // below.
            if (++mismatches <= 10) ADD_FAILURE() << "value " << value << " in " << sizeBytes << " bytes: printed \""
                                                  << printed << "\", made \"" << fixed << "\"";
        }
    }
    EXPECT_EQ(0, mismatches);
    EXPECT_EQ("50.000000", FixedText(50.0, CODE_SIZE));
    EXPECT_EQ("(does not fit)", FixedText(1.0, 8)) << "1.000000 needs 9 bytes with its end";
    EXPECT_EQ("(does not fit)", FixedText(1.0, 0));
}

class CalculatorAccess : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHost();
        // The access functions reach the host through this table. No module is loaded here to have
        // it filled, so the test does it, after the reset.
        ImportTable.panelsEntry.fnPtr = FunctionTable();
    }
    size_t CodeCalls() { return CountCalls(PANELS_EXECUTE_CALCULATOR_CODE); }
};

TEST_F(CalculatorAccess, ComposesTheTextsOfTheVariables) {
    SetSimVar("FUEL TANK SELECTOR:1", 4);
    SetSimVar("G FORCE", -1.5);
    // A write puts the number in front of the name and a read has the name alone in brackets.
    // Whole numbers are written bare, doubles with six decimals.
    setVarInt("L:kx4_fuelselector, number", 2);
    setVarDouble("L:kx4_gmeter, number", 50.0);
    EXPECT_EQ(4, getVarInt("A:FUEL TANK SELECTOR:1, enum"));
    EXPECT_EQ(-1.5, getVarDouble("A:G FORCE, GForce"));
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
    // These three did reach the host, so their zeros come from the failed evaluation and not from
    // a refused text.
    EXPECT_EQ(3u, CodeCalls());
}

// A composed text must fit cCode with its end: 254 characters run, 255 are
// refused whole (a cut text could write another variable).
TEST_F(CalculatorAccess, TextLongerThanTheBufferIsRefused) {
    // "L:" and ", number" add 10 characters to the letters, and a read's two brackets make it 12:
    // 242 letters give 254.
    auto name = [](size_t letters) { return "L:" + std::string(letters, 'v') + ", number"; };
    auto bare = [](size_t letters) { return std::string(letters, 'v'); };
    // "(" name ")": 12 characters besides the letters.
    SetVar(bare(242), 3.0);
    // The variable with the longer name exists too, so a 0 read from it can only mean that the
    // text was refused.
    SetVar(bare(243), 3.0);
    EXPECT_EQ(3, getVarInt(name(242).c_str()));
    EXPECT_EQ(1u, CodeCalls());
    EXPECT_EQ(0, getVarInt(name(243).c_str()));
    EXPECT_EQ(0.0, getVarDouble(name(243).c_str()));
    EXPECT_EQ(1u, CodeCalls()) << "the long reads never reached the host";
    // "7 (>" name ")": 15 characters besides the letters; "7.000000 (>" 22.
    setVarInt(name(239).c_str(), 7);
    setVarInt(name(240).c_str(), 7);
    setVarDouble(name(232).c_str(), 7.0);
    setVarDouble(name(233).c_str(), 7.0);
    // The one read that ran and the two writes that fit, 239 + 15 and 232 + 22, both 254.
    EXPECT_EQ(3u, CodeCalls());
    EXPECT_EQ(7.0, GetVar(bare(239)));
    EXPECT_FALSE(HasVar(bare(240)));
    EXPECT_EQ(7.0, GetVar(bare(232)));
    EXPECT_FALSE(HasVar(bare(233)));
    runCode("1 (>L:plain, number)");
    EXPECT_EQ(1.0, GetVar("plain"));
}
