// JSON text read into a tree a test can look through and change: a file a
// program wrote (run.json) or a schema, read by the suite's own reader
// (objects keep their members in the order written; strings are UTF-8).
#pragma once

#include <string>

#include "cli/suite/json_reader.h"

namespace json {

using Value = panelhost::JsonValue;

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

// False, and in `error` where and why, when the text is not one JSON value.
inline bool Parse(const std::string& text, Value* value, std::string* error) {
    return panelhost::ParseJson(text, value, error);
}

}  // namespace json
