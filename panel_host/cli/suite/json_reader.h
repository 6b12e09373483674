// Reading JSON text into a tree of values: what the suite needs to take a
// run's verdicts from the run.json it left. Strict: text that is not JSON
// gives no tree. Strings in UTF-8, as all of panelhost's text. State: none
// beyond the tree it returns.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace panelhost {

struct JsonValue {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;                            // Array
    std::vector<std::pair<std::string, JsonValue>> members;  // Object, in the text's order

    // The member of that name, or a null value (operator[]) or null pointer when there is none.
    const JsonValue& operator[](const char* name) const;
    const JsonValue* Member(const std::string& name) const;
    JsonValue* Member(const std::string& name);
    const std::string& Text() const { return text; }
    double Num(double otherwise = 0) const { return type == Number ? number : otherwise; }
    bool True() const { return type == Bool && boolean; }
};

// False, and in `error` where and why, when `text` is not one JSON value.
bool ParseJson(const std::string& text, JsonValue* value, std::string* error);

}  // namespace panelhost
