// Calculator code, in the forms the modules compose: "<value> (>L:name, unit)"
// writes a panel variable; "(L:name, unit)" and "(A:NAME, unit)" read a panel
// or simulator variable. Anything else is not evaluated.
#include <stdlib.h>  // strtod
#include <string.h>

#include "host_internal.h"

namespace panelhost {

static std::string Trim(const std::string& s) {
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// "(X:name, unit)" -> kind X and name; false when the text is not of that form.
static bool ParseReference(const std::string& text, char* kind, std::string* name) {
    if (text.size() < 5 || text.front() != '(' || text.back() != ')') return false;
    std::string inner = text.substr(1, text.size() - 2);
    if (inner.size() < 3 || inner[1] != ':') return false;
    size_t comma = inner.find(',');
    if (comma == std::string::npos) return false;
    *kind = static_cast<char>(toupper(static_cast<unsigned char>(inner[0])));
    *name = Trim(inner.substr(2, comma - 2));
    return !name->empty();
}

static bool ReadReference(const std::string& text, double* value) {
    char kind = 0;
    std::string name;
    if (!ParseReference(text, &kind, &name)) return false;
    if (kind == 'L') {
        MarkUsedByModule(name);
        *value = GetVar(name);
        return true;
    }
    if (kind == 'A' && HasSimVar(name)) {
        *value = GetSimVar(name);
        return true;
    }
    return false;
}

static bool WriteReference(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    double value = strtod(start, &end);
    if (end == start) return false;
    std::string target = Trim(end);
    if (target.size() < 2 || target[0] != '(' || target[1] != '>') return false;
    char kind = 0;
    std::string name;
    if (!ParseReference("(" + target.substr(2), &kind, &name) || kind != 'L') return false;
    SetVar(name, value);
    if (State().keepRecords) State().variables[FindVar(name)].writes.push_back(value);
    return true;
}

bool RunCalculatorCode(const char* code, double* floatResult, SINT32* intResult) {
    if (code == nullptr) return false;
    std::string text = Trim(code);
    if (!text.empty() && text[0] != '(') return WriteReference(text);
    double value = 0.0;
    if (!ReadReference(text, &value)) return false;
    if (floatResult != nullptr) *floatResult = value;
    if (intResult != nullptr) *intResult = static_cast<SINT32>(value);
    return true;
}

}  // namespace panelhost
