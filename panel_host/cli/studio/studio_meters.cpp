// The sounds' meters: a voice's samples between where it stood and where it
// stands, decoded as its format holds them. State: VoiceMeters' positions.
#include "studio_meters.h"

#include <ctype.h>   // toupper
#include <math.h>    // log10
#include <string.h>  // memcpy

#include <algorithm>

#include "../../directsound/fake_dsound.h"  // DsBufferFile
#include "../../render/sound_render.h"      // RenderVoices

namespace panelhost {

namespace {

enum { MAX_FRAMES_LOOKED = 1 << 16 };  // a voice's frames read at one look, at most

double SampleAt(const RenderVoice& voice, uint32_t frame, int channel) {
    const BYTE* at = voice.memory.get() + static_cast<size_t>(frame) * voice.blockAlign +
                     static_cast<size_t>(channel) * voice.layout.bytesPerSample;
    switch (voice.layout.encoding) {
        case SampleEncoding::Unsigned8: return (at[0] - 128) / 128.0;
        case SampleEncoding::Float: {
            float value;
            memcpy(&value, at, sizeof(value));
            return value;
        }
        case SampleEncoding::SignedInteger: break;
    }
    int bytes = voice.layout.bytesPerSample;
    int32_t value = 0;
    for (int b = 0; b < bytes && b < 4; ++b) value |= static_cast<int32_t>(at[b]) << (8 * (4 - bytes + b));
    return value / 2147483648.0;
}

// The largest magnitude of the frames from `from` up to `to` (wrapping past the end of a loop).
double Peak(const RenderVoice& voice, long long from, long long to) {
    if (voice.frames == 0 || !voice.memory) return 0;
    long long count = std::min<long long>(to - from, MAX_FRAMES_LOOKED);
    double peak = 0;
    for (long long k = 0; k < count; ++k) {
        uint32_t frame = static_cast<uint32_t>((from + k) % voice.frames);
        for (int c = 0; c < voice.layout.channels; ++c) peak = std::max(peak, fabs(SampleAt(voice, frame, c)));
    }
    return peak;
}

std::string Upper(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return upper;
}

}  // namespace

std::map<std::string, double> VoiceMeters::Look() {
    std::map<std::string, double> peaks;
    for (const RenderVoice* voice : RenderVoices()) {
        long long now = static_cast<long long>(voice->position >> POSITION_FRACTION_BITS);
        auto last = lastFrame_.find(voice->number);
        long long from = last == lastFrame_.end() ? now : last->second;
        lastFrame_[voice->number] = now;
        if (!voice->playing || voice->lost) continue;
        // A loop that went round stands before where it stood: the frames up to its end, then from its start.
        long long to = now >= from ? now : now + voice->frames;
        ChannelGains gains = MixGains(voice->volume, voice->pan);
        double level = Peak(*voice, from, to) * std::max(gains.left, gains.right);
        double db = level > 0 ? 20 * log10(level) : static_cast<double>(METER_SILENCE_DB);
        std::string file = Upper(DsBufferFile(voice->number));
        auto kept = peaks.find(file);
        if (kept == peaks.end() || kept->second < db) peaks[file] = std::max<double>(db, METER_SILENCE_DB);
    }
    return peaks;
}

}  // namespace panelhost
