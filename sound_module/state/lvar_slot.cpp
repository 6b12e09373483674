// LVarSlot operations. Only WriteNamed, Rename and Attach create variables;
// the others find what exists. A name that does not fit the slot is refused
// rather than cut, since a cut name can be another panel's variable: the slot
// is then left empty and unresolved, and writes to it have no effect.
#include "lvar_slot.h"

#include <stdint.h>  // INT32_MAX
#include <string.h>  // strnlen, memcpy, memset

#include "../../host_sdk/gauge_sdk.h"
#include "known_values.h"

int32_t TruncateToInt(double v) {
    if (v != v) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool TruncatesToOtherwise(double v, const int32_t& n) {
    double d = static_cast<double>(n);
    if (n > 0) return v >= d && (n == INT32_MAX || v < d + 1.0);
    if (n < 0) return v <= d && (n == INT32_MIN || v > d - 1.0);
    return (v > -1.0 && v < 1.0) || v != v;
}

void ResetSlot(LVarSlot* slot) {
    slot->id = -1;
    memset(slot->name, 0, sizeof(slot->name));
    slot->value = 0.0;
}

// Copies the name in; false (slot emptied and unresolved) when it does not fit.
static bool CopyNameIn(LVarSlot* slot, const char* newName) {
    const char* source = newName ? newName : "";
    size_t length = strnlen(source, LVAR_NAME_SIZE);
    if (length >= LVAR_NAME_SIZE) {
        memset(slot->name, 0, sizeof(slot->name));
        slot->id = -1;
        return false;
    }
    memcpy(slot->name, source, length + 1);
    return true;
}

void LVarSlot::LookUp() { id = check_named_variable(name); }

void LVarSlot::Resolve() {
    if (id <= 0) LookUp();
}

double LVarSlot::Read() {
    Resolve();
    value = get_named_variable_value(id);
    return value;
}

void LVarSlot::Write(double v) {
    Resolve();
    set_named_variable_value(id, v);
    RememberWritten(id, v);
}

void LVarSlot::WriteNamed(const char* newName, double v) {
    if (!CopyNameIn(this, newName)) return;
    if (id < 0) id = register_named_variable(name);
    LookUp();
    set_named_variable_value(id, v);
    RememberWritten(id, v);
}

void LVarSlot::Rename(const char* newName) {
    if (!CopyNameIn(this, newName)) return;
    if (id <= 0) id = register_named_variable(name);
    LookUp();
}

void LVarSlot::Attach(const char* newName) {
    if (!CopyNameIn(this, newName)) return;
    id = register_named_variable(name);
    if (id == 0) LookUp();
    value = get_named_variable_value(id);
}
