// The tree built from nlohmann's parser (Debian's nlohmann-json3-dev) as it
// reads the text, event by event: the parser holds to JSON itself (its own
// numbers, no control character in a string, valid UTF-8, nothing after the
// value) and gives each string in UTF-8, its escapes decoded, as panelhost's
// own text is; the builder keeps each object's members in the order
// written. Holds no state beyond a parse.
#include "json_reader.h"

#include <stddef.h>
#include <stdint.h>

#include <nlohmann/json.hpp>

namespace panelhost {

namespace {

enum { MAX_DEPTH = 64 };  // run.json nests five deep; anything deeper is not ours

// The parser's events, each value put where the arrays and objects open
// around it say. A value opened is always its parent's last item or member,
// and gets no sibling before it closes, so the pointers to them stay good.
class TreeBuilder {
public:
    explicit TreeBuilder(JsonValue* root) : root_(root) {}
    const std::string& Error() const { return error_; }

    bool null() { return Put(JsonValue()); }
    bool boolean(bool value) {
        JsonValue* at = Slot();
        at->type = JsonValue::Bool;
        at->boolean = value;
        return true;
    }
    bool number_integer(int64_t value) { return Number(static_cast<double>(value)); }
    bool number_unsigned(uint64_t value) { return Number(static_cast<double>(value)); }
    bool number_float(double value, const std::string&) { return Number(value); }
    bool string(std::string& text) {
        JsonValue* at = Slot();
        at->type = JsonValue::String;
        at->text = text;
        return true;
    }
    bool binary(nlohmann::json::binary_t&) { return false; }  // only in binary formats, never in JSON text
    bool start_object(size_t) { return Open(JsonValue::Object); }
    bool key(std::string& name) {
        open_.back()->members.emplace_back(name, JsonValue());
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(size_t) { return Open(JsonValue::Array); }
    bool end_array() { return Close(); }
    bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without its tag
        std::string what = error.what();
        size_t tagEnd = what.find("] ");
        error_ = (tagEnd == std::string::npos ? what : what.substr(tagEnd + 2)) + " (byte " + std::to_string(position) + ")";
        return false;
    }

private:
    // Where the next value goes: the root, the open array's next item, or the member just named.
    JsonValue* Slot() {
        if (open_.empty()) return root_;
        JsonValue* parent = open_.back();
        if (parent->type == JsonValue::Object) return &parent->members.back().second;
        parent->items.emplace_back();
        return &parent->items.back();
    }
    bool Put(JsonValue value) {
        *Slot() = std::move(value);
        return true;
    }
    bool Number(double value) {
        JsonValue* at = Slot();
        at->type = JsonValue::Number;
        at->number = value;
        return true;
    }
    bool Open(JsonValue::Type type) {
        if (open_.size() >= MAX_DEPTH) {
            error_ = "nested deeper than " + std::to_string(MAX_DEPTH);
            return false;
        }
        JsonValue* at = Slot();
        at->type = type;
        open_.push_back(at);
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    JsonValue* root_;
    std::vector<JsonValue*> open_;  // the arrays and objects open, innermost last
    std::string error_;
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
    *value = JsonValue();
    TreeBuilder builder(value);
    if (nlohmann::json::sax_parse(text, &builder)) return true;
    if (error) *error = builder.Error();
    *value = JsonValue();
    return false;
}

}  // namespace panelhost
