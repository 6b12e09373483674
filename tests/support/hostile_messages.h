// SimConnect messages a peer could send to break a module: every size from
// 0 to past the largest record a module reads, every message id, and event
// and object-data messages cut short, for delivery at the end of a readable
// page (simconnect::QueueMessageAtPageEnd) so that any read past the size
// faults.
#pragma once

#include <windows.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "host_sdk/simconnect_api.h"

namespace hostile {

struct Message {
    std::vector<uint8_t> bytes;  // as many as the size says
    DWORD id;
    DWORD clientEvent;  // the fifth word: client event or request
};

enum {
    MAX_ID = 40,          // past every id SimConnect defines
    SIZE_MARGIN = 32,     // sizes go this far past the largest record read
};

// The words of a message that, had it its full size, a module would act on:
// its own size in dwSize, `clientEvent` in the fifth word and, for object
// data, as the definition in the sixth (else data 1), the rest a pattern.
inline Message Make(DWORD id, DWORD sizeBytes, DWORD clientEvent) {
    Message m = {std::vector<uint8_t>(sizeBytes), id, clientEvent};
    for (DWORD i = 0; i < sizeBytes; ++i) m.bytes[i] = static_cast<uint8_t>(0xA5 ^ i);
    DWORD definition = id == SIMCONNECT_RECV_ID_SIMOBJECT_DATA ? clientEvent : 1;  // data: sixth word
    DWORD words[6] = {sizeBytes, 4, id, 0, clientEvent, definition};
    memcpy(m.bytes.data(), words, sizeBytes < sizeof(words) ? sizeBytes : sizeof(words));
    return m;
}

// Every id (and two no one uses) at every size up to `largestRead` +
// SIZE_MARGIN; events and object data for each of `clientEvents` client
// events or definitions.
inline std::vector<Message> All(DWORD largestRead, DWORD clientEvents) {
    std::vector<Message> all;
    std::vector<DWORD> ids;
    for (DWORD id = 0; id <= MAX_ID; ++id) ids.push_back(id);
    ids.push_back(0x80000000);
    ids.push_back(0xFFFFFFFF);
    for (DWORD id : ids) {
        bool keyed = id == SIMCONNECT_RECV_ID_EVENT || id == SIMCONNECT_RECV_ID_SIMOBJECT_DATA;
        for (DWORD size = 0; size <= largestRead + SIZE_MARGIN; ++size) {
            for (DWORD e = 0; e < (keyed ? clientEvents : 1); ++e) all.push_back(Make(id, size, e));
        }
    }
    return all;
}

}  // namespace hostile
