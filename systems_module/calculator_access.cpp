// Calculator-code access: each operation formats its text into cCode and
// hands it to the host. A text that does not fit cCode is refused, not run
// cut short (a cut text could name another variable); a refused or
// unevaluable read gives 0. No state.
#include "calculator_access.h"

#include <stdio.h>  // snprintf

#include "../host_sdk/gauge_sdk.h"

static bool Fits(int length) { return length >= 0 && length < CODE_SIZE; }

void runCode(const char* code) { execute_calculator_code(code, nullptr, nullptr, nullptr); }

void setVarInt(const char* name, int32_t value) {
    char cCode[CODE_SIZE];
    if (!Fits(snprintf(cCode, sizeof(cCode), "%d%s%s%s", value, " (>", name, ")"))) return;
    runCode(cCode);
}

void setVarDouble(const char* name, double value) {
    char cCode[CODE_SIZE];
    if (!Fits(snprintf(cCode, sizeof(cCode), "%f%s%s%s", value, " (>", name, ")"))) return;
    runCode(cCode);
}

// The host leaves the result alone when it cannot evaluate the text.
int32_t getVarInt(const char* name) {
    char cCode[CODE_SIZE];
    if (!Fits(snprintf(cCode, sizeof(cCode), "%s%s%s", "(", name, ")"))) return 0;
    SINT32 value = 0;
    execute_calculator_code(cCode, nullptr, &value, nullptr);
    return value;
}

double getVarDouble(const char* name) {
    char cCode[CODE_SIZE];
    if (!Fits(snprintf(cCode, sizeof(cCode), "%s%s%s", "(", name, ")"))) return 0.0;
    FLOAT64 value = 0.0;
    execute_calculator_code(cCode, &value, nullptr, nullptr);
    return value;
}
