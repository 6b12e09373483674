// Panel and simulator variables through the host's calculator code: the
// texts are composed in a fixed local buffer. No state.
#pragma once

#include <stdint.h>

enum { CODE_SIZE = 255 };  // cCode, terminator included

void runCode(const char* code);
void setVarInt(const char* name, int32_t value);
void setVarDouble(const char* name, double value);
int32_t getVarInt(const char* name);
double getVarDouble(const char* name);
