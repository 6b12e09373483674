// Reading a module's records byte by byte at the offsets the simulator uses,
// independently of our own declarations of them.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace raw {

// The offset for this build's width: 32-bit, 64-bit.
constexpr size_t At(size_t offset32, size_t offset64) { return sizeof(void*) == 4 ? offset32 : offset64; }

template <typename T>
T Read(const void* record, size_t offset) {
    T value;
    memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof(value));
    return value;
}

inline const void* Pointer(const void* record, size_t offset) { return Read<const void*>(record, offset); }

// First offset in [from, to) holding a byte other than 0, or `to`.
inline size_t FirstNonZero(const void* record, size_t from, size_t to) {
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    for (size_t i = from; i < to; ++i) {
        if (bytes[i] != 0) return i;
    }
    return to;
}

// The gauge header's places, both widths.
const size_t HeaderCallback = At(84, 140);
const size_t HeaderUserData = At(88, 148);
const size_t HeaderParameters = At(92, 156);
const size_t HeaderUsage = At(96, 164);
const size_t HeaderSize = At(108, 184);
const size_t HeaderFlags = At(196, 272);
const size_t HeaderBytes = At(204, 284);
const size_t HeaderMouseList = HeaderCallback - sizeof(void*);

// The element header's places.
const size_t ElementGauge = 32;
const size_t ElementNext = At(40, 48);
const size_t ElementImageFlags = At(48, 64);
const size_t ElementBytes = At(60, 76);
const size_t NeedleCallback = At(224, 288);
const size_t NeedleBytes = At(236, 304);
const size_t MouseStride = At(44, 52);

}  // namespace raw
