// Panel and simulator variables through the host's calculator code: the
// texts are composed in a fixed local buffer. No state.
#pragma once

#include <stdint.h>

enum { CODE_SIZE = 255 };  // cCode, terminator included

// value in the text "%f" gives it (fixed, six digits after the point; "inf"
// and "-inf"; "nan" whatever the sign), made without the formatted print, which is slow
// and may allocate. Returns the length, or -1 when it does not fit sizeBytes
// with its terminator.
int FixedSixText(char* out, int sizeBytes, double value);

void runCode(const char* code);
void setVarInt(const char* name, int32_t value);
void setVarDouble(const char* name, double value);
int32_t getVarInt(const char* name);
double getVarDouble(const char* name);
