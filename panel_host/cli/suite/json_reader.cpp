// A recursive-descent JSON reader: objects, arrays, strings (with \u escapes
// to UTF-8), numbers, true, false, null. Holds no state beyond a parse.
#include "json_reader.h"

#include <stdio.h>   // snprintf
#include <stdlib.h>  // strtod

namespace panelhost {

namespace {

enum { MAX_DEPTH = 64 };  // run.json nests five deep; anything deeper is not ours

struct Reader {
    const std::string& s;
    size_t at = 0;
    std::string error;

    void Space() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) ++at;
    }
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
        if (s.compare(at, length, word) != 0) return Fail("unexpected text");
        at += length;
        return true;
    }
    static void PutUtf8(unsigned code, std::string* out) {
        if (code < 0x80) { out->push_back(static_cast<char>(code)); return; }
        if (code < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        } else {
            if (code < 0x10000) {
                out->push_back(static_cast<char>(0xE0 | (code >> 12)));
            } else {
                out->push_back(static_cast<char>(0xF0 | (code >> 18)));
                out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            }
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        }
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    bool Hex4(unsigned* code) {
        if (at + 4 > s.size()) return Fail("a short \\u escape");
        *code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s[at++];
            unsigned digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                           : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 16;
            if (digit == 16) return Fail("a bad \\u escape");
            *code = *code * 16 + digit;
        }
        return true;
    }
    bool Escape(std::string* out) {
        if (at >= s.size()) return Fail("an unended string");
        char c = s[at++];
        const char* simple = "\"\"\\\\//b\bf\fn\nr\rt\t";
        for (const char* p = simple; *p; p += 2) {
            if (*p == c) { out->push_back(p[1]); return true; }
        }
        if (c != 'u') return Fail("a bad escape");
        unsigned code = 0;
        if (!Hex4(&code)) return false;
        if (code >= 0xD800 && code < 0xDC00 && s.compare(at, 2, "\\u") == 0) {
            at += 2;
            unsigned low = 0;
            if (!Hex4(&low)) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        PutUtf8(code, out);
        return true;
    }
    bool String(std::string* out) {
        ++at;  // the opening quote
        while (at < s.size() && s[at] != '"') {
            if (s[at] != '\\') { out->push_back(s[at++]); continue; }
            ++at;
            if (!Escape(out)) return false;
        }
        if (at >= s.size()) return Fail("an unended string");
        ++at;
        return true;
    }
    bool Number(double* out) {
        const char* start = s.c_str() + at;
        char* end = nullptr;
        *out = strtod(start, &end);
        if (end == start) return Fail("expected a value");
        at += static_cast<size_t>(end - start);
        return true;
    }
    bool Members(JsonValue* value, int depth) {
        value->type = JsonValue::Object;
        ++at;
        Space();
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
            if (!Value(&value->items.back(), depth + 1)) return false;
            Space();
            if (at < s.size() && s[at] == ',') { ++at; continue; }
            if (at < s.size() && s[at] == ']') { ++at; return true; }
            return Fail("expected ',' or ']'");
        }
    }
    bool Value(JsonValue* value, int depth) {
        if (depth > MAX_DEPTH) return Fail("nested too deep");
        Space();
        if (at >= s.size()) return Fail("expected a value");
        char c = s[at];
        if (c == '{') return Members(value, depth);
        if (c == '[') return Items(value, depth);
        if (c == '"') { value->type = JsonValue::String; return String(&value->text); }
        if (c == 't') { value->type = JsonValue::Bool; value->boolean = true; return Word("true"); }
        if (c == 'f') { value->type = JsonValue::Bool; return Word("false"); }
        if (c == 'n') return Word("null");
        value->type = JsonValue::Number;
        return Number(&value->number);
    }
};

}  // namespace

const JsonValue& JsonValue::operator[](const char* name) const {
    static const JsonValue none;
    for (const auto& member : members) {
        if (member.first == name) return member.second;
    }
    return none;
}

bool ParseJson(const std::string& text, JsonValue* value, std::string* error) {
    Reader reader{text};
    *value = JsonValue();
    bool read = reader.Value(value, 0);
    reader.Space();
    if (read && reader.at != text.size()) read = reader.Fail("text after the value");
    if (!read && error) *error = reader.error;
    return read;
}

}  // namespace panelhost
