// The known values of a recorded flight: an open-addressed table of the
// variables the module wrote or read, by identifier. Owns the table.
#include "known_values.h"

#include <stdlib.h>  // calloc, free
#include <string.h>  // memcpy

cKnownValue* KnownValues = nullptr;
uint32_t KnownValueMask = 0;

static uint32_t KnownValueCount = 0;  // places taken

bool OpenKnownValues(int variables) {
    CloseKnownValues();
    uint32_t wanted = 2u * static_cast<uint32_t>(variables > 0 ? variables : 1);
    uint32_t places = 64;
    while (places < wanted) places *= 2;
    KnownValues = static_cast<cKnownValue*>(calloc(places, sizeof(cKnownValue)));
    if (KnownValues == nullptr) return false;
    for (uint32_t i = 0; i < places; ++i) KnownValues[i].id = FREE_KNOWN_VALUE;
    KnownValueMask = places - 1;
    KnownValueCount = 0;
    return true;
}

void CloseKnownValues() {
    free(KnownValues);
    KnownValues = nullptr;
    KnownValueMask = 0;
    KnownValueCount = 0;
}

cKnownValue* KnownValueOf(int32_t id) {
    if (KnownValues == nullptr || id <= 0) return nullptr;
    // An odd multiplier keeps consecutive identifiers, as hosts give them, in places apart.
    uint32_t at = (static_cast<uint32_t>(id) * 2654435769u) & KnownValueMask;
    for (;; at = (at + 1) & KnownValueMask) {
        cKnownValue* known = &KnownValues[at];
        if (known->id == id) return known;
        if (known->id != FREE_KNOWN_VALUE) continue;
        // Three places in four at most are taken, so that a search ends soon.
        if (KnownValueCount + 1 > (KnownValueMask + 1) / 4 * 3) return nullptr;
        ++KnownValueCount;
        known->id = id;
        known->value = 0.0;
        return known;
    }
}

bool KnownValueChanged(int32_t id, double value) {
    if (KnownValues == nullptr || id <= 0) return false;
    cKnownValue* known = KnownValueOf(id);
    if (known == nullptr) return true;  // no room to know it: each read is said
    uint64_t was, now;
    memcpy(&was, &known->value, sizeof(was));
    memcpy(&now, &value, sizeof(now));
    if (was == now) return false;
    known->value = value;
    return true;
}
