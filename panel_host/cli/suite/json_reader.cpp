// A recursive-descent JSON reader: objects, arrays, strings (with \u escapes
// below 0x100 as the bytes panelhost wrote), numbers, true, false, null.
// Holds no state beyond a parse.
#include "json_reader.h"

#include <stdio.h>   // snprintf
#include <stdlib.h>  // strtod

namespace panelhost {

namespace {

enum { MAX_DEPTH = 64 };  // run.json nests five deep; anything deeper is not ours

// One parse over text it only refers to, so the string must outlive the reader. Value picks a
// method from the next character, and Members and Items call Value again for what they hold. Each
// method moves the shared position `at` past what it took and returns false at the first failure,
// which every caller passes straight up.
struct Reader {
    const std::string& s;
    size_t at = 0;
    std::string error;

    void Space() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) ++at;
    }
    // Keeps the first error only, with the position where it was noticed, and returns false so
    // that a caller can fail and leave in one statement.
    bool Fail(const char* why) {
        if (error.empty()) {
            char text[96];
            snprintf(text, sizeof(text), "%s at byte %zu", why, at);
            error = text;
        }
        return false;
    }
    bool Word(const char* word) {
        size_t length = 0;
        while (word[length]) ++length;
        // Text that ends early compares as different, so "tru" fails here. Letters after a full
        // match are left for the caller: "nullx" passes, then fails on the x where a comma, a
        // bracket or the end must come.
        if (s.compare(at, length, word) != 0) return Fail("unexpected text");
        at += length;
        return true;
    }
    bool Hex4(unsigned* code) {
        if (at + 4 > s.size()) return Fail("a short \\u escape");
        *code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s[at++];
            // 16 marks a character that is no hex digit, as real digits stop at 15.
            unsigned digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                           : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 16;
            if (digit == 16) return Fail("a bad \\u escape");
            *code = *code * 16 + digit;
        }
        return true;
    }
    // panelhost writes each byte of its (ANSI) text above 0x7F as \u00XX, so
    // such an escape is that byte again; a code beyond a byte is not ours: '?'.
    bool Escape(std::string* out) {
        if (at >= s.size()) return Fail("an unended string");
        char c = s[at++];
        // Pairs of characters: the letter after the backslash, then the byte it stands for. The
        // loop therefore steps by two.
        const char* simple = "\"\"\\\\//b\bf\fn\nr\rt\t";
        for (const char* p = simple; *p; p += 2) {
            if (*p == c) { out->push_back(p[1]); return true; }
        }
        if (c != 'u') return Fail("a bad escape");
        unsigned code = 0;
        if (!Hex4(&code)) return false;
        out->push_back(code < 0x100 ? static_cast<char>(code) : '?');
        return true;
    }
    bool String(std::string* out) {
        ++at;  // the opening quote
        while (at < s.size() && s[at] != '"') {
            if (static_cast<unsigned char>(s[at]) < 0x20) return Fail("a control character in a string");
            // Plain bytes are copied as they are, those above 0x7F included.
            if (s[at] != '\\') { out->push_back(s[at++]); continue; }
            ++at;
            if (!Escape(out)) return false;
        }
        if (at >= s.size()) return Fail("an unended string");
        ++at;
        return true;
    }
    bool Digits() {
        size_t from = at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
        return at > from;
    }
    // JSON's own number, -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?: not
    // what strtod would also take (hexadecimal, inf, nan, a leading '+').
    bool Number(double* out) {
        size_t from = at;
        if (at < s.size() && s[at] == '-') ++at;
        bool leadingZero = at < s.size() && s[at] == '0';
        // A leading zero must be the only digit before the point, with one more place allowed for
        // a minus: "-0" is 2 long and passes, "-05" is 3 long and fails, "0.5" stops at the point
        // with 1.
        if (!Digits() || (leadingZero && at - from > 1 + (s[from] == '-'))) return Fail("expected a value");
        // The comma operator steps over the point before digits are demanded, so "1." fails.
        if (at < s.size() && s[at] == '.' && (++at, !Digits())) return Fail("a malformed number");
        if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
            ++at;
            if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
            if (!Digits()) return Fail("a malformed number");
        }
        *out = strtod(s.substr(from, at - from).c_str(), nullptr);
        return true;
    }
    bool Members(JsonValue* value, int depth) {
        value->type = JsonValue::Object;
        ++at;
        Space();
        // Empty braces are taken only here, before the loop. After a comma the loop insists on a
        // name, so {"a":1,} fails.
        if (at < s.size() && s[at] == '}') { ++at; return true; }
        for (;;) {
            Space();
            if (at >= s.size() || s[at] != '"') return Fail("expected a name");
            std::pair<std::string, JsonValue> member;
            if (!String(&member.first)) return false;
            Space();
            if (at >= s.size() || s[at] != ':') return Fail("expected ':'");
            ++at;
            if (!Value(&member.second, depth + 1)) return false;
            // Repeated names are all kept, in order; Member later finds the first.
            value->members.push_back(std::move(member));
            Space();
            if (at < s.size() && s[at] == ',') { ++at; continue; }
            if (at < s.size() && s[at] == '}') { ++at; return true; }
            return Fail("expected ',' or '}'");
        }
    }
    bool Items(JsonValue* value, int depth) {
        value->type = JsonValue::Array;
        ++at;
        Space();
        if (at < s.size() && s[at] == ']') { ++at; return true; }
        for (;;) {
            value->items.emplace_back();
            // The element is parsed in place. The pointer stays good because deeper calls grow
            // only the element's own lists, not this one.
            if (!Value(&value->items.back(), depth + 1)) return false;
            Space();
            if (at < s.size() && s[at] == ',') { ++at; continue; }
            if (at < s.size() && s[at] == ']') { ++at; return true; }
            return Fail("expected ',' or ']'");
        }
    }
    bool Value(JsonValue* value, int depth) {
        // Bounds the recursion, and with it the stack: the outermost value has depth 0, so depth
        // 64 still parses and 65 fails.
        if (depth > MAX_DEPTH) return Fail("nested too deep");
        Space();
        if (at >= s.size()) return Fail("expected a value");
        char c = s[at];
        if (c == '{') return Members(value, depth);
        if (c == '[') return Items(value, depth);
        if (c == '"') { value->type = JsonValue::String; return String(&value->text); }
        if (c == 't') { value->type = JsonValue::Bool; value->boolean = true; return Word("true"); }
        // Needs a fresh value: false and null rely on the defaults already there.
        if (c == 'f') { value->type = JsonValue::Bool; return Word("false"); }
        if (c == 'n') return Word("null");
        // Whatever began with none of the characters above is tried as a number, so a stray ']'
        // fails there as "expected a value".
        value->type = JsonValue::Number;
        return Number(&value->number);
    }
};

}  // namespace

const JsonValue* JsonValue::Member(const std::string& name) const {
    for (const auto& member : members) {
        if (member.first == name) return &member.second;
    }
    return nullptr;
}

JsonValue* JsonValue::Member(const std::string& name) {
    return const_cast<JsonValue*>(static_cast<const JsonValue*>(this)->Member(name));
}

// The shared null value lets lookups be chained through absent names without checks, and the
// reference to it stays valid for the whole run of the program.
const JsonValue& JsonValue::operator[](const char* name) const {
    static const JsonValue none;
    const JsonValue* member = Member(name);
    return member ? *member : none;
}

bool ParseJson(const std::string& text, JsonValue* value, std::string* error) {
    Reader reader{text};
    *value = JsonValue();
    bool read = reader.Value(value, 0);
    reader.Space();
    // Only white space may follow the value: "1 2" reads 1, then fails at the 2.
    if (read && reader.at != text.size()) read = reader.Fail("text after the value");
    if (!read && error) *error = reader.error;
    return read;
}

}  // namespace panelhost
