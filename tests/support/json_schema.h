// Checks a JSON value against a JSON Schema (draft 2020-12), the part of it
// the project's schemas use: type (one or a list), enum, properties,
// required, additionalProperties (true or false), items, prefixItems,
// minItems, maxItems, minimum, maximum, and $ref to the schema's own $defs.
// A schema that uses any other keyword is refused, so that nothing in it
// goes unchecked here. Each error reads "PATH: what is wrong", PATH a JSON
// pointer into the value ("" for the whole of it).
#pragma once

#include <math.h>   // floor
#include <stdio.h>  // snprintf

#include <string>
#include <vector>

#include "json_value.h"

namespace json {

// Walks a schema and a value together and gathers every mismatch as a line of text, going on after
// the first. Errors starts at the schema's root; Check settles boolean schemas itself and hands
// each keyword of an object schema to CheckKeyword, which picks the method for it. The methods for
// $ref, objects and arrays call Check again with a subschema, and with a longer path where they
// step into a member or an item. They share the error list and the root, where $ref targets are
// looked up.
class SchemaCheck {
public:
    // Keeps a reference and no copy, so the schema must outlive this object.
    explicit SchemaCheck(const Value& root) : root_(root) {}

    std::vector<std::string> Errors(const Value& value) {
        // Cleared first, so one checker can serve several values in turn.
        errors_.clear();
        Check(root_, value, "", 0);
        return errors_;
    }

private:
    // With the count starting at 0, 32 references are followed and the next is reported.
    enum { MAX_REFS = 32 };  // a $ref chain longer than this is a loop

    void Error(const std::string& path, const std::string& what) { errors_.push_back(path + ": " + what); }

    // Goes by the number's value: 3.0 is an integer, 2.5 is not.
    static bool IsInteger(const Value& v) { return v.type == Value::Type::Number && floor(v.number) == v.number; }

    // A whole number answers to both "integer" and "number", since TypeName gives only "number".
    static bool HasType(const Value& value, const std::string& type) {
        if (type == "integer") return IsInteger(value);
        return type == TypeName(value.type);
    }

    // Values of different types are never equal: the number 1 does not match the string "1".
    static bool Same(const Value& a, const Value& b) {
        if (a.type != b.type) return false;
        switch (a.type) {
            case Value::Type::Null: return true;
            case Value::Type::Bool: return a.boolean == b.boolean;
            case Value::Type::Number: return a.number == b.number;
            case Value::Type::String: return a.text == b.text;
            default: return false;  // enums of the project's schemas hold scalars only
        }
    }

    // All that follows the prefix is taken as one member name of $defs, so "#/$defs/gauge" looks
    // up "gauge". The result points into the root schema; null means the form is another one or
    // the name is absent.
    const Value* Resolve(const std::string& ref) {
        const std::string prefix = "#/$defs/";
        if (ref.compare(0, prefix.size(), prefix) != 0) return nullptr;
        const Value* defs = root_.Member("$defs");
        return defs ? defs->Member(ref.substr(prefix.size())) : nullptr;
    }

    // The refs count is passed on unchanged into members and items; only CheckRef raises it.
    void Check(const Value& schema, const Value& value, const std::string& path, int refs) {
        if (schema.type == Value::Type::Bool) {
            if (!schema.boolean) Error(path, "nothing is allowed here");
            return;
        }
        if (schema.type != Value::Type::Object) {
            Error(path, "the schema here is neither an object nor a boolean");
            return;
        }
        // Keywords are independent of each other, so one value can earn several errors, in the
        // order the schema holds its keywords.
        for (const auto& keyword : schema.members) CheckKeyword(schema, keyword.first, keyword.second, value, path, refs);
    }

    void CheckKeyword(const Value& schema, const std::string& keyword, const Value& rule, const Value& value,
                      const std::string& path, int refs) {
        if (keyword == "$schema" || keyword == "$defs" || keyword == "title" || keyword == "description") return;
        if (keyword == "type") return CheckType(rule, value, path);
        if (keyword == "enum") return CheckEnum(rule, value, path);
        if (keyword == "$ref") return CheckRef(rule, value, path, refs);
        if (keyword == "minimum" || keyword == "maximum") return CheckBound(keyword, rule, value, path);
        // These keywords constrain objects only; a value of another type passes them, and it takes
        // a "type" beside them to refuse it.
        if (keyword == "properties" || keyword == "required" || keyword == "additionalProperties") {
            if (value.type == Value::Type::Object) CheckObject(schema, keyword, rule, value, path, refs);
            return;
        }
        if (keyword == "items" || keyword == "prefixItems" || keyword == "minItems" || keyword == "maxItems") {
            if (value.type == Value::Type::Array) CheckArray(schema, keyword, rule, value, path, refs);
            return;
        }
        Error(path, "the schema's keyword \"" + keyword + "\" is not one this check knows");
    }

    void CheckType(const Value& rule, const Value& value, const std::string& path) {
        std::vector<std::string> types;
        // "type" may be one name or a list; both end up in the same list here.
        if (rule.type == Value::Type::String) types.push_back(rule.text);
        for (const Value& t : rule.items) types.push_back(t.text);
        std::string named;
        for (const std::string& type : types) {
            // One match is enough. For a number against ["string", "null"] none matches, and the
            // error asks for "string or null".
            if (HasType(value, type)) return;
            named += (named.empty() ? "" : " or ") + type;
        }
        Error(path, std::string("a value of type ") + TypeName(value.type) + ", where the schema asks for " + named);
    }

    void CheckEnum(const Value& rule, const Value& value, const std::string& path) {
        for (const Value& allowed : rule.items) {
            if (Same(allowed, value)) return;
        }
        Error(path, "a value the schema's enum does not list" +
                        (value.type == Value::Type::String ? " (\"" + value.text + "\")" : std::string()));
    }

    void CheckRef(const Value& rule, const Value& value, const std::string& path, int refs) {
        const Value* target = Resolve(rule.text);
        if (target == nullptr) return Error(path, "the schema's $ref " + rule.text + " leads nowhere");
        // Without this limit, a definition that refers to itself would recurse on the same value
        // until the stack ran out.
        if (refs >= MAX_REFS) return Error(path, "the schema's $ref " + rule.text + " loops");
        Check(*target, value, path, refs + 1);
    }

    void CheckBound(const std::string& keyword, const Value& rule, const Value& value, const std::string& path) {
        // A bound says nothing about a value that is not a number.
        if (value.type != Value::Type::Number) return;
        // Both bounds are inclusive: a value equal to the minimum or maximum passes.
        bool below = keyword == "minimum" && value.number < rule.number;
        bool above = keyword == "maximum" && value.number > rule.number;
        if (!below && !above) return;
        char text[96];
        snprintf(text, sizeof(text), "%.10g is %s the schema's %s of %.10g", value.number, below ? "below" : "above",
                 keyword.c_str(), rule.number);
        Error(path, text);
    }

    void CheckObject(const Value& schema, const std::string& keyword, const Value& rule, const Value& value,
                     const std::string& path, int refs) {
        if (keyword == "required") {
            for (const Value& name : rule.items) {
                // Reported at the object's own path, since the missing member has none; each
                // missing name gets its own error.
                if (value.Member(name.text) == nullptr) Error(path, "\"" + name.text + "\" is required and missing");
            }
            return;
        }
        // Taken from the whole schema because additionalProperties needs to know which names its
        // sibling lists. With only "a" listed and additionalProperties false, the value's member
        // "b" fails at "/b" and "a" is left to the properties pass.
        const Value* properties = schema.Member("properties");
        for (const auto& member : value.members) {
            const Value* property = properties ? properties->Member(member.first) : nullptr;
            std::string at = path + "/" + member.first;
            if (keyword == "properties" && property != nullptr) Check(*property, member.second, at, refs);
            if (keyword == "additionalProperties" && property == nullptr) Check(rule, member.second, at, refs);
        }
    }

    void CheckArray(const Value& schema, const std::string& keyword, const Value& rule, const Value& value,
                    const std::string& path, int refs) {
        size_t count = value.items.size();
        // The limits themselves are allowed: with minItems 2, two items pass and one fails.
        if (keyword == "minItems" && count < rule.number) {
            Error(path, std::to_string(count) + " items, fewer than the schema's " + std::to_string(int(rule.number)));
        }
        if (keyword == "maxItems" && count > rule.number) {
            Error(path, std::to_string(count) + " items, more than the schema's " + std::to_string(int(rule.number)));
        }
        // The array counterpart of the lookup in CheckObject: "items" covers only what lies past
        // the prefix. With two prefixItems and three items, indexes 0 and 1 go to their own
        // schemas and index 2 to "items". An array shorter than the prefix is no error here;
        // minItems has to demand the length.
        const Value* prefix = schema.Member("prefixItems");
        size_t prefixed = prefix ? prefix->items.size() : 0;
        for (size_t i = 0; i < count; ++i) {
            std::string at = path + "/" + std::to_string(i);
            if (keyword == "prefixItems" && i < prefixed) Check(prefix->items[i], value.items[i], at, refs);
            if (keyword == "items" && i >= prefixed) Check(rule, value.items[i], at, refs);
        }
    }

    const Value& root_;
    std::vector<std::string> errors_;
};

}  // namespace json
