// Writing JSON text: JsonWriter keeps the brackets, commas and names of what
// it is given in order, so that run.json is well formed by construction;
// JsonScalar is one value as JSON takes it (a number never NaN, a string
// escaped for JSON and for a page's <script> block: no "</" inside). Strings
// are given in UTF-8 and written so, control characters escaped and a byte
// that is no UTF-8 as U+FFFD: the file is valid UTF-8 whatever it is given.
// Holds no state beyond a writer's text.
#pragma once

#include <string>
#include <vector>

namespace panelhost {

// One value as it is written; two are the same when their text is.
class JsonScalar {
public:
    static JsonScalar Text(const std::string& text);
    static JsonScalar Number(double value);     // null when not finite
    static JsonScalar Integer(long long value);
    static JsonScalar Seconds(double seconds);  // on a run's timeline, to the tenth of a millisecond
    static JsonScalar Bool(bool value);
    static JsonScalar Null();
    bool operator==(const JsonScalar& other) const { return written_ == other.written_; }
    bool operator!=(const JsonScalar& other) const { return written_ != other.written_; }

private:
    explicit JsonScalar(const std::string& written) : written_(written) {}
    std::string written_;
    friend class JsonWriter;
};

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& BeginArray();
    JsonWriter& End();  // the innermost object or array
    // In an object: the name of the value that follows.
    JsonWriter& Key(const char* name);
    JsonWriter& Value(const JsonScalar& value);
    JsonWriter& String(const std::string& text) { return Value(JsonScalar::Text(text)); }
    JsonWriter& Number(double value) { return Value(JsonScalar::Number(value)); }
    JsonWriter& Integer(long long value) { return Value(JsonScalar::Integer(value)); }
    JsonWriter& Seconds(double seconds) { return Value(JsonScalar::Seconds(seconds)); }
    JsonWriter& Bool(bool value) { return Value(JsonScalar::Bool(value)); }
    JsonWriter& Null() { return Value(JsonScalar::Null()); }
    // A line break before the next member: a file a person can page through.
    JsonWriter& Break();
    const std::string& Text() const { return text_; }

private:
    struct Open {
        char closing;    // '}' or ']'
        bool hasMember;  // a member is written: the next one is after a comma
    };
    void Separate();  // the comma (and the break asked for) before a member
    JsonWriter& Begin(char opening, char closing);
    std::string text_;
    std::vector<Open> open_;  // each open object or array, innermost last
    bool afterKey_ = false;
    bool breakNext_ = false;
};

}  // namespace panelhost
