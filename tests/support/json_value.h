// JSON text read into a tree a test can look through and change: a file a
// program wrote (run.json) or a schema. Objects keep their members in the
// order written. Strings keep \u escapes below 0x100 as one byte (what
// panelhost writes); others as '?'.
#pragma once

#include <stdlib.h>  // strtod, strtoul
#include <string.h>  // strchr

#include <string>
#include <utility>
#include <vector>

namespace json {

struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;

    const Value* Member(const std::string& name) const {
        for (const auto& member : members) {
            if (member.first == name) return &member.second;
        }
        return nullptr;
    }
    Value* Member(const std::string& name) {
        return const_cast<Value*>(static_cast<const Value*>(this)->Member(name));
    }
};

inline const char* TypeName(Value::Type type) {
    switch (type) {
        case Value::Type::Null: return "null";
        case Value::Type::Bool: return "boolean";
        case Value::Type::Number: return "number";
        case Value::Type::String: return "string";
        case Value::Type::Array: return "array";
        case Value::Type::Object: return "object";
    }
    return "?";
}

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    // False, and in `error` where and why, when the text is not one JSON value.
    bool Read(Value* value, std::string* error) {
        bool read = ReadValue(value, 0) && (Space(), at_ == text_.size() || Fail("text after the value"));
        if (!read) *error = error_;
        return read;
    }

private:
    enum { MAX_DEPTH = 64 };

    bool Fail(const char* why) {
        if (error_.empty()) error_ = "at byte " + std::to_string(at_) + ": " + why;
        return false;
    }
    void Space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) ++at_;
    }
    bool Take(char c) {
        Space();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool Word(const char* word) {
        size_t length = std::char_traits<char>::length(word);
        if (text_.compare(at_, length, word) != 0) return Fail("an unknown word");
        at_ += length;
        return true;
    }

    bool ReadValue(Value* value, int depth) {
        if (depth > MAX_DEPTH) return Fail("nested too deep");
        Space();
        if (at_ >= text_.size()) return Fail("the text ends where a value should be");
        char c = text_[at_];
        if (c == '{') return ReadObject(value, depth);
        if (c == '[') return ReadArray(value, depth);
        if (c == '"') {
            value->type = Value::Type::String;
            return ReadString(&value->text);
        }
        if (c == 't' || c == 'f') {
            value->type = Value::Type::Bool;
            value->boolean = c == 't';
            return Word(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            value->type = Value::Type::Null;
            return Word("null");
        }
        return ReadNumber(value);
    }

    bool ReadNumber(Value* value) {
        size_t from = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        size_t digits = at_;
        while (at_ < text_.size() && strchr("0123456789.eE+-", text_[at_]) != nullptr) ++at_;
        if (at_ == digits || text_[digits] < '0' || text_[digits] > '9') return Fail("not a value");
        std::string number = text_.substr(from, at_ - from);
        char* end = nullptr;
        value->type = Value::Type::Number;
        value->number = strtod(number.c_str(), &end);
        return *end == 0 || Fail("a malformed number");
    }

    bool ReadString(std::string* out) {
        ++at_;  // the opening quote
        for (; at_ < text_.size(); ++at_) {
            char c = text_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character in a string");
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (++at_ >= text_.size()) break;
            char e = text_[at_];
            const char* plain = strchr("\"\\/bfnrt", e);
            if (plain != nullptr && e != 0) {
                *out += "\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"];
            } else if (e == 'u' && at_ + 4 < text_.size()) {
                unsigned long code = strtoul(text_.substr(at_ + 1, 4).c_str(), nullptr, 16);
                *out += code < 0x100 ? static_cast<char>(code) : '?';
                at_ += 4;
            } else {
                return Fail("an unknown escape in a string");
            }
        }
        return Fail("a string without its closing quote");
    }

    bool ReadArray(Value* value, int depth) {
        ++at_;
        value->type = Value::Type::Array;
        if (Take(']')) return true;
        do {
            value->items.emplace_back();
            if (!ReadValue(&value->items.back(), depth + 1)) return false;
        } while (Take(','));
        return Take(']') || Fail("an array without its closing bracket");
    }

    bool ReadObject(Value* value, int depth) {
        ++at_;
        value->type = Value::Type::Object;
        if (Take('}')) return true;
        do {
            Space();
            if (at_ >= text_.size() || text_[at_] != '"') return Fail("a member without its name");
            std::string name;
            if (!ReadString(&name)) return false;
            if (!Take(':')) return Fail("a member's name without a colon");
            value->members.push_back({name, Value()});
            if (!ReadValue(&value->members.back().second, depth + 1)) return false;
        } while (Take(','));
        return Take('}') || Fail("an object without its closing brace");
    }

    const std::string& text_;
    size_t at_ = 0;
    std::string error_;
};

inline bool Parse(const std::string& text, Value* value, std::string* error) {
    Reader reader(text);
    return reader.Read(value, error);
}

}  // namespace json
