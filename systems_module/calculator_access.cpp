// Calculator-code access: each operation formats its text into cCode and
// hands it to the host. A text that does not fit cCode is refused, not run
// cut short (a cut text could name another variable); a refused or
// unevaluable read gives 0. No state.
#include "calculator_access.h"

#include <stdio.h>  // snprintf

#include <charconv>      // std::to_chars
#include <limits>        // std::numeric_limits
#include <system_error>  // std::errc

#include "../host_sdk/gauge_sdk.h"

static bool Fits(int length) { return length >= 0 && length < CODE_SIZE; }

int FixedSixText(char* out, int sizeBytes, double value) {
    if (sizeBytes <= 0) return -1;
    // The formatted print writes every NaN as "nan", whatever its sign bit;
    // std::to_chars would write "-nan" for a negative one.
    if (value != value) value = std::numeric_limits<double>::quiet_NaN();
    std::to_chars_result result = std::to_chars(out, out + sizeBytes - 1, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return -1;
    *result.ptr = 0;
    return static_cast<int>(result.ptr - out);
}

void runCode(const char* code) { execute_calculator_code(code, nullptr, nullptr, nullptr); }

void setVarInt(const char* name, int32_t value) {
    char cCode[CODE_SIZE];
    if (!Fits(snprintf(cCode, sizeof(cCode), "%d%s%s%s", value, " (>", name, ")"))) return;
    runCode(cCode);
}

// Written every update: the number is made by FixedSixText, the same text as
// "%f%s%s%s" would give.
void setVarDouble(const char* name, double value) {
    char cCode[CODE_SIZE];
    int length = FixedSixText(cCode, CODE_SIZE, value);
    if (length < 0) return;
    int rest = snprintf(cCode + length, CODE_SIZE - length, "%s%s%s", " (>", name, ")");
    if (rest < 0 || !Fits(length + rest)) return;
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
