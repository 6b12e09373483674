// LVarSlot: one panel variable held by the sound module (host identifier,
// name, last fetched value) and the operations that name, resolve, read and
// write it through the host's named-variable services.
#pragma once

#include <stdint.h>

enum { LVAR_NAME_SIZE = 260 };  // bytes, terminator included

// Identifier and value first, the name after them: a tick reads and writes
// slots by identifier only, and so touches one cache line of each.
struct LVarSlot {
    int32_t id;                 // <= 0: unresolved
    double value;               // last value fetched by Read or Attach
    char name[LVAR_NAME_SIZE];  // without any prefix

    void LookUp();
    void Resolve();
    double Read();
    void Write(double v);
    void WriteNamed(const char* newName, double v);
    void Rename(const char* newName);
    void Attach(const char* newName);
};

// A new slot; slots inside a zero-filled sound table start with id 0 instead.
#define NEW_LVAR_SLOT {-1, 0.0, {0}}

void ResetSlot(LVarSlot* slot);

// A panel value truncated toward zero. Values beyond the 32-bit range (and
// NaN, as 0) are held at its ends, since a panel may write anything.
int32_t TruncateToInt(double v);

// Whether TruncateToInt(v) gives n, found by comparing alone: a tick asks it
// of every variable it reads, and on the 32-bit build's x87 unit a conversion
// toward zero switches the rounding mode twice, which costs more than the
// host's call for the value. A steady variable holds the very value last
// taken from it, so that comparison comes first, inline.
// (n is taken by reference so that the comparison loads it straight from
// where it is kept.)
bool TruncatesToOtherwise(double v, const int32_t& n);
inline bool TruncatesTo(double v, const int32_t& n) { return v == static_cast<double>(n) || TruncatesToOtherwise(v, n); }
