// The JSON writer: values formatted once, members separated by their container.
#include "json_writer.h"

#include <math.h>   // isfinite
#include <stdio.h>  // snprintf

#include "../text_encoding.h"  // NextCodePoint, AppendUtf8, IsControl

namespace panelhost {

JsonScalar JsonScalar::Text(const std::string& text) {
    std::string out = "\"";
    // The loop has no step of its own: NextCodePoint moves `at` past the bytes it read.
    for (size_t at = 0; at < text.size();) {
        uint32_t c = NextCodePoint(text, &at);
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
                // A control character escaped, so that the file shows it; U+2028 and U+2029 end
                // a line in older JavaScript. Every other character as it is, in UTF-8.
                if (IsControl(c) || c == 0x2028 || c == 0x2029) {
                    char escaped[8];
                    // U+2028 becomes six characters, which fit the eight with their terminator.
                    snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    AppendUtf8(c, &out);
                }
        }
    }
    return JsonScalar(out + "\"");
}

JsonScalar JsonScalar::Number(double value) {
    if (!isfinite(value)) return Null();
    char text[32];
    // Ten significant digits hide binary rounding: 0.1 + 0.2 is written 0.3. As scalars are
    // compared by their text, numbers that differ only beyond those digits are equal.
    snprintf(text, sizeof(text), "%.10g", value);
    return JsonScalar(text);
}

// Keeps every digit, where Number would round: 12345678901 would come out there as 1.23456789e+10.
JsonScalar JsonScalar::Integer(long long value) { return JsonScalar(std::to_string(value)); }

JsonScalar JsonScalar::Seconds(double seconds) {
    if (!isfinite(seconds)) return Null();
    char text[32];
    // A fixed four decimals: 2 is written 2.0000 and 1.23456 as 1.2346.
    snprintf(text, sizeof(text), "%.4f", seconds);
    return JsonScalar(text);
}

JsonScalar JsonScalar::Bool(bool value) { return JsonScalar(value ? "true" : "false"); }

JsonScalar JsonScalar::Null() { return JsonScalar("null"); }

// Runs before every key, value and opening bracket. For {"a":1,"b":2} it writes nothing before
// "a", nothing before 1 because a key has just been written, and the comma before "b".
void JsonWriter::Separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (open_.empty()) return;
    // A container's first member gets neither comma nor break, and a break asked for before it is
    // dropped by the next line.
    if (open_.back().hasMember) text_ += breakNext_ ? ",\n" : ",";
    breakNext_ = false;
    open_.back().hasMember = true;
}

JsonWriter& JsonWriter::Begin(char opening, char closing) {
    // Has to come before the push: the comma belongs to the enclosing container, which also
    // records this one as its member, while the new one starts without any.
    Separate();
    text_ += opening;
    open_.push_back({closing, false});
    return *this;
}

JsonWriter& JsonWriter::BeginObject() { return Begin('{', '}'); }

JsonWriter& JsonWriter::BeginArray() { return Begin('[', ']'); }

JsonWriter& JsonWriter::End() {
    // An End too many is ignored. A pending break is not used up here; it passes to the next
    // member of the enclosing container.
    if (open_.empty()) return *this;
    text_ += open_.back().closing;
    open_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(const char* name) {
    Separate();
    // Appended directly, not through Value, which would call Separate a second time. The flag is
    // set only afterwards, so that it reaches the value's own Separate.
    text_ += JsonScalar::Text(name).written_ + ":";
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
