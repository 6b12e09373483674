// While a flight is recorded (RecordFlight): the value the module last wrote
// to or read from each panel variable, by the host's identifier, so that the
// recording holds only what someone else changed. Open only while a flight
// is recorded; every write of the module notes its value here then.
// State: the table (null while closed).
#pragma once

#include <stdint.h>

struct cKnownValue {
    int32_t id;    // the host's identifier; FREE_KNOWN_VALUE: no variable here
    double value;  // what the module last wrote or read
};

enum : int32_t { FREE_KNOWN_VALUE = INT32_MIN };

extern cKnownValue* KnownValues;  // null: nothing is kept (no flight is recorded)
extern uint32_t KnownValueMask;   // the table's places, less one (a power of two)

// A fresh table, every variable taken as holding 0, as a new one does: room
// for `variables` of them. False (and none) without the memory.
bool OpenKnownValues(int variables);
void CloseKnownValues();

// The place of a variable in the table: its own, or the free one it takes.
// Identifiers of 0 or less name no variable and have none (null).
cKnownValue* KnownValueOf(int32_t id);

// The module wrote the value: a read that finds it again is no news.
inline void RememberWritten(int32_t id, double value) {
    if (KnownValues == nullptr) return;
    cKnownValue* known = KnownValueOf(id);
    if (known != nullptr) known->value = value;
}

// The module read the value: whether it differs from what it knew of the
// variable (bit for bit: a NaN the panel keeps writing is no news either),
// and it is known from now on. False while the table is closed.
bool KnownValueChanged(int32_t id, double value);
