// The suite's JSON reader, which takes each run's verdicts from its
// run.json: it reads JSON and nothing looser (a run.json another program
// mangled is said unread, not half believed), keeps an object's members in
// the order written, and gives back every text the report's writer wrote
// exactly as it was given.
#include <gtest/gtest.h>

#include <string>

#include "cli/report/json_writer.h"
#include "cli/suite/json_reader.h"

using namespace panelhost;

namespace {

struct Refused {
    const char* why;
    std::string text;
};

TEST(JsonReaderTest, RefusesWhatIsNotJson) {
    const Refused cases[] = {
        {"nothing", ""},
        {"only space", " \n\t "},
        {"a leading plus", "+1"},
        {"a leading zero", "01"},
        {"a negative leading zero", "-01"},
        {"a point with no digits after it", "1."},
        {"a point with no digits before it", ".5"},
        {"an exponent with no digits", "1e"},
        {"a hexadecimal number", "0x10"},
        {"infinity", "Infinity"},
        {"not a number", "NaN"},
        {"a lone minus", "-"},
        {"a word cut short", "tru"},
        {"a word in capitals", "True"},
        {"a line feed inside a string", "\"a\nb\""},
        {"a tab inside a string", "\"a\tb\""},
        {"a NUL inside a string", std::string("\"a\0b\"", 5)},
        {"an unknown escape", "\"\\x41\""},
        {"a short \\u escape", "\"\\u12\""},
        {"a \\u escape of no hexadecimal", "\"\\u00zz\""},
        {"an unended string", "\"abc"},
        {"a single-quoted string", "'a'"},
        {"a comma before the end of an array", "[1,]"},
        {"a comma before the end of an object", "{\"a\":1,}"},
        {"a name without its colon", "{\"a\" 1}"},
        {"a name that is not a string", "{a:1}"},
        {"an unclosed array", "[1, 2"},
        {"an unclosed object", "{\"a\": 1"},
        {"text after the value", "[1] x"},
        {"a second value", "1 2"},
        {"a comment", "[1] // one"},
        {"nesting 100000 deep (refused, not a stack overflowed)", std::string(100000, '[') + std::string(100000, ']')},
    };
    for (const Refused& c : cases) {
        JsonValue value;
        std::string error;
        EXPECT_FALSE(ParseJson(c.text, &value, &error)) << c.why << ": " << c.text;
        EXPECT_FALSE(error.empty()) << c.why << ": no reason given";
    }
}

TEST(JsonReaderTest, ReadsJsonValues) {
    JsonValue value;
    std::string error;
    ASSERT_TRUE(ParseJson(" {\"z\": [true, false, null], \"a\": -0.5e1, \"m\": {}, \"n\": [], \"s\": \"x\\/y\"}\r\n",
                          &value, &error))
        << error;
    ASSERT_EQ(value.type, JsonValue::Object);
    ASSERT_EQ(value.members.size(), 5u);
    EXPECT_EQ(value.members[0].first, "z");  // in the order written, not sorted
    EXPECT_EQ(value.members[1].first, "a");
    const JsonValue& z = value["z"];
    ASSERT_EQ(z.type, JsonValue::Array);
    ASSERT_EQ(z.items.size(), 3u);
    EXPECT_TRUE(z.items[0].True());
    EXPECT_EQ(z.items[1].type, JsonValue::Bool);
    EXPECT_FALSE(z.items[1].True());
    EXPECT_EQ(z.items[2].type, JsonValue::Null);
    EXPECT_EQ(value["a"].Num(), -5.0);
    EXPECT_EQ(value["m"].type, JsonValue::Object);
    EXPECT_EQ(value["n"].type, JsonValue::Array);
    EXPECT_EQ(value["s"].Text(), "x/y");
    EXPECT_EQ(value["missing"].type, JsonValue::Null);

    const std::pair<const char*, double> numbers[] = {
        {"0", 0}, {"-0", 0}, {"7", 7}, {"1e3", 1000}, {"1E-2", 0.01}, {"2.5e+1", 25},
        {"18446744073709551616", 18446744073709551616.0}, {"-9007199254740993", -9007199254740992.0},
    };
    for (const auto& n : numbers) {
        ASSERT_TRUE(ParseJson(n.first, &value, &error)) << n.first << ": " << error;
        EXPECT_EQ(value.type, JsonValue::Number) << n.first;
        EXPECT_EQ(value.Num(), n.second) << n.first;
    }
    // Nesting as deep as the reader takes.
    ASSERT_TRUE(ParseJson(std::string(64, '[') + std::string(64, ']'), &value, &error)) << error;
}

// Every text as the report's writer writes it comes back as it was: control
// characters, quotes, markup kept out of the page's script block, and
// characters past ASCII (of two, three and four bytes in UTF-8), those the
// writer escapes too.
TEST(JsonReaderTest, ReadsBackWhatTheWriterWrote) {
    const std::string texts[] = {
        "",
        "plain words",
        "a \"quoted\" back\\slash and a /",
        "tab\tline\nreturn\r",
        std::string("\x01 \x1f \x7f", 5),
        "</script><!-- & -->",
        "Fl\xC3\xBCge \xE2\x82\xAC 5 \xF0\x9F\x9B\xA9",
        "a C1 control \xC2\x85 and a line separator \xE2\x80\xA8, escaped",
    };
    for (const std::string& text : texts) {
        JsonWriter writer;
        writer.BeginObject().Key("name").String(text).Key("list").BeginArray().String(text).End().End();
        JsonValue value;
        std::string error;
        ASSERT_TRUE(ParseJson(writer.Text(), &value, &error)) << writer.Text() << ": " << error;
        EXPECT_EQ(value["name"].Text(), text) << writer.Text();
        ASSERT_EQ(value["list"].items.size(), 1u);
        EXPECT_EQ(value["list"].items[0].Text(), text) << writer.Text();
    }
}

}  // namespace
