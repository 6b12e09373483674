// The JSON writer: values formatted once, members separated by their container.
#include "json_writer.h"

#include <math.h>   // isfinite
#include <stdio.h>  // snprintf

namespace panelhost {

JsonScalar JsonScalar::Text(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '<': out += "\\u003c"; break;  // keeps "</script>" out of the page's data block
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default:
                if (c < 0x20 || c >= 0x80) {
                    // Text of the module and the files is ANSI: anything past ASCII as its Latin-1 code point.
                    char escaped[8];
                    snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return JsonScalar(out + "\"");
}

JsonScalar JsonScalar::Number(double value) {
    if (!isfinite(value)) return Null();
    char text[32];
    // Ten significant digits: 12345678901 comes out as 1.23456789e+10, so whole numbers that must
    // stay exact go through Integer.
    snprintf(text, sizeof(text), "%.10g", value);
    return JsonScalar(text);
}

JsonScalar JsonScalar::Integer(long long value) { return JsonScalar(std::to_string(value)); }

JsonScalar JsonScalar::Seconds(double seconds) {
    if (!isfinite(seconds)) return Null();
    char text[32];
    snprintf(text, sizeof(text), "%.4f", seconds);
    return JsonScalar(text);
}

JsonScalar JsonScalar::Bool(bool value) { return JsonScalar(value ? "true" : "false"); }

JsonScalar JsonScalar::Null() { return JsonScalar("null"); }

// Runs before each key, value and opening bracket. Key("a"), Integer(1), Key("b"), Integer(2) in
// an object gives {"a":1,"b":2}: the commas come from the keys, since a value after its key
// belongs to the same member.
void JsonWriter::Separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (open_.empty()) return;
    // A break is written only together with a comma; asked for before a container's first member,
    // it is dropped.
    if (open_.back().hasMember) text_ += breakNext_ ? ",\n" : ",";
    breakNext_ = false;
    open_.back().hasMember = true;
}

JsonWriter& JsonWriter::Begin(char opening, char closing) {
    // Before the push, so that the comma and the member mark go to the enclosing container, not to
    // the new one.
    Separate();
    text_ += opening;
    open_.push_back({closing, false});
    return *this;
}

JsonWriter& JsonWriter::BeginObject() { return Begin('{', '}'); }

JsonWriter& JsonWriter::BeginArray() { return Begin('[', ']'); }

JsonWriter& JsonWriter::End() {
    // An End with nothing open leaves the text as it is.
    if (open_.empty()) return *this;
    text_ += open_.back().closing;
    open_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(const char* name) {
    Separate();
    text_ += JsonScalar::Text(name).written_ + ":";
    // Makes the next Separate, from a value or an opening bracket, write no comma.
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::Value(const JsonScalar& value) {
    Separate();
    text_ += value.written_;
    return *this;
}

JsonWriter& JsonWriter::Break() {
    breakNext_ = true;
    return *this;
}

}  // namespace panelhost
