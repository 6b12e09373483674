// SimObject data of the user aircraft: definitions read and written as the
// host's A: variables, and the data requests sampled at each delivery.
// Owns no state beyond the connections' definitions and requests.
#include <math.h>    // fabs, isnan
#include <string.h>  // memcpy

#include "../gauge_host/panel_host.h"
#include "simconnect_internal.h"

namespace panelhost {
namespace simconnect {

// Converts between A: variables, handled as doubles, and packed client records whose layout
// follows a definition's datum order. Writing walks a client's bytes into SetSimVar; sampling goes
// the other way, from GetSimVar through the change test into a queued record. Both directions
// advance by the datum size given here, so sizes and conversions must agree for each type. A
// request's sent flag and last sent values carry over between samplings and decide whether the
// next one goes out.
size_t DatumSizeBytes(DWORD type) {
    switch (type) {
        case SIMCONNECT_DATATYPE_INT32: return 4;
        case SIMCONNECT_DATATYPE_INT64: return 8;
        case SIMCONNECT_DATATYPE_FLOAT32: return 4;
        case SIMCONNECT_DATATYPE_FLOAT64: return 8;
        default: return 0;
    }
}

static void PutValue(DWORD type, double value, uint8_t* out) {
    int32_t i32 = static_cast<int32_t>(value);
    int64_t i64 = static_cast<int64_t>(value);
    float f32 = static_cast<float>(value);
    switch (type) {
        case SIMCONNECT_DATATYPE_INT32: memcpy(out, &i32, 4); return;
        case SIMCONNECT_DATATYPE_INT64: memcpy(out, &i64, 8); return;
        case SIMCONNECT_DATATYPE_FLOAT32: memcpy(out, &f32, 4); return;
        default: memcpy(out, &value, 8); return;
    }
}

// Copies through memcpy because packed data may leave a value unaligned.
static double GetValue(DWORD type, const uint8_t* in) {
    int32_t i32 = 0;
    int64_t i64 = 0;
    float f32 = 0;
    double f64 = 0;
    switch (type) {
        case SIMCONNECT_DATATYPE_INT32: memcpy(&i32, in, 4); return i32;
        case SIMCONNECT_DATATYPE_INT64: memcpy(&i64, in, 8); return static_cast<double>(i64);
        case SIMCONNECT_DATATYPE_FLOAT32: memcpy(&f32, in, 4); return f32;
        default: memcpy(&f64, in, 8); return f64;
    }
}

// The caller must supply as many bytes as the definition's sizes add up to, as no length is
// checked here. Values follow one another without padding: an INT32 then a FLOAT64 are read at
// offsets 0 and 4.
void WriteDefinition(const std::vector<Datum>& definition, const uint8_t* data) {
    for (const Datum& d : definition) {
        SetSimVar(d.name, GetValue(d.type, data));
        data += DatumSizeBytes(d.type);
    }
}

static bool Differs(const std::vector<Datum>& definition, const std::vector<double>& now,
                    const std::vector<double>& before) {
    if (now.size() != before.size()) return true;
    for (size_t i = 0; i < now.size(); ++i) {
        // A comparison with NaN is false, so a value turning into or out of NaN needs its own
        // test; NaN on both sides counts as unchanged.
        if (isnan(now[i]) != isnan(before[i])) return true;
        // Strictly greater: with epsilon 0.5, going from 10.0 to 10.5 is no change, while epsilon
        // 0 reports any difference.
        if (fabs(now[i] - before[i]) > definition[i].epsilon) return true;
    }
    return false;
}

static void SendData(Connection* c, const DataRequest& r, const std::vector<Datum>& definition,
                     const std::vector<double>& values) {
    // The record after its header: request, object, definition, flags,
    // entry, out of, datum count (byte 40 on), then the data.
    std::vector<uint8_t> body(7 * sizeof(DWORD));
    DWORD fields[7] = {r.requestId, USER_AIRCRAFT_OBJECT, r.defineId, r.flags, 1, 1,
                       static_cast<DWORD>(definition.size())};
    memcpy(body.data(), fields, sizeof(fields));
    for (size_t i = 0; i < definition.size(); ++i) {
        // Kept as an offset because resize may move the buffer.
        size_t at = body.size();
        body.resize(at + DatumSizeBytes(definition[i].type));
        PutValue(definition[i].type, values[i], body.data() + at);
    }
    QueueRecord(c, SIMCONNECT_RECV_ID_SIMOBJECT_DATA, body.data(), body.size());
}

static void SampleRequest(Connection* c, DataRequest* r) {
    const std::vector<Datum>& definition = c->definitions[r->defineId];
    // Simulation-frame data stands still while the simulation is paused.
    if (r->period == SIMCONNECT_PERIOD_SIM_FRAME && SimPausedNow()) return;
    std::vector<double> values;
    for (const Datum& d : definition) values.push_back(GetSimVar(d.name));
    bool onlyChanged = (r->flags & SIMCONNECT_DATA_REQUEST_FLAG_CHANGED) != 0;
    bool unchanged = onlyChanged && !Differs(definition, values, r->lastSent);
    // A first sample passes even if unchanged; a one-time request stays in the list but is silent
    // once sent.
    if (r->sent && (r->period == SIMCONNECT_PERIOD_ONCE || unchanged)) return;
    SendData(c, *r, definition, values);
    r->sent = true;
    // Updated only on sending, so slow drift adds up: with epsilon 1, 10 to 10.6 is held back,
    // then 11.2 is sent.
    r->lastSent = values;
}

void SampleDataRequests() {
    for (auto& c : Server().connections) {
        if (!c->open) continue;
        for (DataRequest& r : c->requests) SampleRequest(c.get(), &r);
    }
}

}  // namespace simconnect
}  // namespace panelhost
