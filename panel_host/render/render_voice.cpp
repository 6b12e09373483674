// A buffer's render state: its memory, position and status, and mixing it
// into the output with its rate, volume and pan, reading the samples where
// the module wrote them through the band-limited resampler. Holds no state of
// its own beyond the voices it is given, and a test's guard after their samples.
#include "render_voice.h"

#include <dsound.h>
#include <string.h>  // memcpy, memset

#include "resampler.h"

namespace panelhost {

namespace {

enum : DWORD {
    SPEAKERS_LEFT = 0x1 | 0x10 | 0x40 | 0x200 | 0x1000 | 0x8000,     // front, back, front-centre, side, top
    SPEAKERS_RIGHT = 0x2 | 0x20 | 0x80 | 0x400 | 0x4000 | 0x20000,
    SPEAKERS_CENTRE = 0x4 | 0x100 | 0x800 | 0x2000 | 0x10000,       // front, back, top centres
    LOW_FREQUENCY_SPEAKER = 0x8,
};
const float CentreWeight = 0.70710678f;  // a centre speaker shared by both sides keeps its power
enum { MAX_MAPPED_CHANNELS = 32 };       // channels past these are not heard
const uint32_t RunFrames = 1024;        // output frames resampled at a time
const uint32_t RunSourceFrames = 4096;  // the source frames their positions span, at most

// The usual speakers of a format that names none, by channel count.
DWORD UsualSpeakers(int channels) {
    static const DWORD masks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
    return channels < static_cast<int>(sizeof(masks) / sizeof(masks[0])) ? masks[channels] : 0;
}

void MapChannels(RenderVoice* voice) {
    int channels = voice->layout.channels;
    if (channels == 1) {
        voice->leftWeight[0] = voice->rightWeight[0] = 1.0f;
        return;
    }
    DWORD mask = voice->layout.channelMask != 0 ? voice->layout.channelMask : UsualSpeakers(channels);
    DWORD bit = 1;
    for (int c = 0; c < channels && c < MAX_MAPPED_CHANNELS; ++c) {
        while (bit != 0 && (mask & bit) == 0) bit <<= 1;
        // Channels the mask does not name take the sides in turn.
        DWORD speaker = bit != 0 ? bit : (c % 2 == 0 ? 0x1 : 0x2);
        if (bit != 0) bit <<= 1;
        float left = speaker & SPEAKERS_LEFT ? 1.0f : speaker & SPEAKERS_CENTRE ? CentreWeight : 0.0f;
        float right = speaker & SPEAKERS_RIGHT ? 1.0f : speaker & SPEAKERS_CENTRE ? CentreWeight : 0.0f;
        if (speaker == LOW_FREQUENCY_SPEAKER) left = right = 0.0f;  // no subwoofer in a stereo mix
        voice->leftWeight[c] = left;
        voice->rightWeight[c] = right;
    }
}

BYTE SilentByte(const SampleLayout& layout) { return layout.encoding == SampleEncoding::Unsigned8 ? 0x80 : 0x00; }

float Sample(const BYTE* at, const SampleLayout& layout) {
    switch (layout.encoding) {
        case SampleEncoding::Unsigned8: return (static_cast<int>(at[0]) - 128) / 128.0f;
        case SampleEncoding::Float: {
            float value;
            memcpy(&value, at, sizeof(value));
            return value;
        }
        case SampleEncoding::SignedInteger: break;
    }
    // Little-endian, most significant byte last: the top four bytes carry the value.
    int32_t value = 0;
    for (int i = layout.bytesPerSample - 1, shift = 24; i >= 0 && shift >= 0; --i, shift -= 8) {
        value |= static_cast<int32_t>(static_cast<uint32_t>(at[i]) << shift);
    }
    return value / 2147483648.0f;
}

struct Pair {
    float left, right;
};

// How a voice's frame is heard on each side. The common formats read their
// samples straight; any other goes through the general reader and its downmix.
struct Mono16 {
    static const bool MONO = true;
    static const bool MONO16 = true;
    Pair operator()(const BYTE* at) const {
        int16_t v;
        memcpy(&v, at, 2);
        float s = v * (1.0f / 32768.0f);
        return {s, s};
    }
};
struct Stereo16 {
    static const bool MONO = false;
    static const bool MONO16 = false;
    Pair operator()(const BYTE* at) const {
        int16_t v[2];
        memcpy(v, at, 4);
        return {v[0] * (1.0f / 32768.0f), v[1] * (1.0f / 32768.0f)};
    }
};
struct AnyMono {
    static const bool MONO = true;
    static const bool MONO16 = false;
    const RenderVoice* voice;
    Pair operator()(const BYTE* at) const {
        float s = Sample(at, voice->layout);
        return {s, s};
    }
};
struct AnyFormat {
    static const bool MONO = false;
    static const bool MONO16 = false;
    const RenderVoice* voice;
    Pair operator()(const BYTE* at) const {
        const SampleLayout& layout = voice->layout;
        Pair pair = {0.0f, 0.0f};
        int channels = layout.channels < MAX_MAPPED_CHANNELS ? layout.channels : MAX_MAPPED_CHANNELS;
        for (int c = 0; c < channels; ++c) {
            float s = Sample(at + c * layout.bytesPerSample, layout);
            pair.left += s * voice->leftWeight[c];
            pair.right += s * voice->rightWeight[c];
        }
        return pair;
    }
};

// The frame reached its end: a loop goes on from its start, a one-shot stops
// and goes back to its start, as DirectSound leaves a one-shot that ended.
// False when the voice stopped.
bool PastEnd(RenderVoice* voice, uint64_t* position, uint64_t end) {
    if (*position < end) return true;
    if (!voice->looping) {
        voice->playing = false;
        *position = 0;
        return false;
    }
    *position %= end;
    return true;
}

inline void Add(float* out, uint32_t i, float left, float right) {
    out[2 * i] += left;
    out[2 * i + 1] += right;
}

// At the output's own rate a frame is its source frame: nothing to
// filter, an exact copy. Runs up to the end of the samples at a time.
template <typename Read>
uint64_t MixAtOwnRate(RenderVoice* voice, float* out, uint32_t count, const ChannelGains& gains, Read read,
                      uint32_t* mixed) {
    const uint64_t end = static_cast<uint64_t>(voice->frames) << POSITION_FRACTION_BITS;
    const BYTE* memory = voice->memory.get();
    const size_t block = voice->blockAlign;
    uint64_t position = voice->position;
    for (uint32_t i = 0; i < count;) {
        uint32_t at = static_cast<uint32_t>(position >> POSITION_FRACTION_BITS);
        uint32_t run = count - i < voice->frames - at ? count - i : voice->frames - at;
        const BYTE* from = memory + at * block;
        for (uint32_t k = 0; k < run; ++k, from += block) {
            Pair a = read(from);
            Add(out, i + k, a.left * gains.left, a.right * gains.right);
        }
        i += run;
        *mixed = i;
        position += static_cast<uint64_t>(run) << POSITION_FRACTION_BITS;
        if (!PastEnd(voice, &position, end)) break;
    }
    return position;
}

// The source frames under an output frame's taps, from `first` on, as the
// filter hears them. Where they reach past the samples, a loop's wrap goes
// on from its start (and before its start from its end) and a one-shot's
// ends are silence: never a read outside the buffer. A mono source fills
// `left` only.
template <typename Read>
void Gather(const RenderVoice* voice, Read read, int64_t first, int count, float* left, float* right) {
    const BYTE* memory = voice->memory.get();
    const size_t block = voice->blockAlign;
    const int64_t frames = voice->frames;
    const bool inside = first >= 0 && first + count <= frames;
    if (inside && Read::MONO16) {
        // 16-bit mono read straight, as the compiler can vectorize it.
        const int16_t* from = reinterpret_cast<const int16_t*>(memory) + first;
        for (int k = 0; k < count; ++k) left[k] = from[k] * (1.0f / 32768.0f);
        return;
    }
    for (int k = 0; k < count; ++k) {
        int64_t frame = first + k;
        if (!inside && voice->looping) {
            frame %= frames;
            if (frame < 0) frame += frames;
        } else if (!inside && (frame < 0 || frame >= frames)) {
            left[k] = 0.0f;
            if (!Read::MONO) right[k] = 0.0f;
            continue;
        }
        Pair p = read(memory + static_cast<size_t>(frame) * block);
        left[k] = p.left;
        if (!Read::MONO) right[k] = p.right;
    }
}

// Any other rate, or a position between two frames: each output frame is
// the band-limited filter's sum around the position, which then moves on by
// the rate's step. The source frames under a run of output frames are read
// once for all of them; a run ends at the samples' end, where a loop wraps.
template <typename Read>
uint64_t MixResampled(RenderVoice* voice, float* out, uint32_t count, DWORD outRateHz, const ChannelGains& gains,
                      Read read, uint32_t* mixed) {
    const uint64_t end = static_cast<uint64_t>(voice->frames) << POSITION_FRACTION_BITS;
    const uint64_t step = (static_cast<uint64_t>(voice->rateHz) << POSITION_FRACTION_BITS) / outRateHz;
    const ResampleFilter filter = FilterFor(voice->rateHz, outRateHz);
    // The render runs on one thread; at their widest these are too large for its stack.
    static float left[RunSourceFrames + RESAMPLE_MAX_TAPS];
    static float right[RunSourceFrames + RESAMPLE_MAX_TAPS];
    static float filtered[2 * RunFrames];
    // Output frames whose source frames, and the taps' reach, fit the scratch.
    uint64_t widest = step == 0 ? RunFrames : (static_cast<uint64_t>(RunSourceFrames) << POSITION_FRACTION_BITS) / step;
    const uint32_t most = widest < 1 ? 1 : widest > RunFrames ? RunFrames : static_cast<uint32_t>(widest);
    uint64_t position = voice->position;
    for (uint32_t i = 0; i < count;) {
        uint32_t run = count - i < most ? count - i : most;
        uint64_t beforeEnd = step == 0 ? run : (end - position + step - 1) / step;
        if (beforeEnd < run) run = static_cast<uint32_t>(beforeEnd);
        const uint64_t lastPosition = position + (run - 1) * step;
        const int64_t first = static_cast<int64_t>(position >> POSITION_FRACTION_BITS) + filter.first;
        const int sourceFrames = static_cast<int>((lastPosition >> POSITION_FRACTION_BITS) - (position >> POSITION_FRACTION_BITS)) + filter.count;
        Gather(voice, read, first, sourceFrames, left, right);
        ResampleRun(filter, left, Read::MONO ? nullptr : right, first, position, step, run, filtered);
        for (uint32_t k = 0; k < run; ++k) {
            float l = Read::MONO ? filtered[k] : filtered[2 * k];
            float r = Read::MONO ? l : filtered[2 * k + 1];
            Add(out, i + k, l * gains.left, r * gains.right);
        }
        i += run;
        *mixed = i;
        position = lastPosition + step;
        if (!PastEnd(voice, &position, end)) break;
    }
    return position;
}

template <typename Read>
uint32_t Mix(RenderVoice* voice, float* out, uint32_t count, DWORD outRateHz, Read read) {
    const ChannelGains gains = MixGains(voice->volume, voice->pan);
    if (voice->position >= static_cast<uint64_t>(voice->frames) << POSITION_FRACTION_BITS) voice->position = 0;
    bool ownRate = voice->rateHz == outRateHz && static_cast<uint32_t>(voice->position) == 0;
    uint32_t mixed = 0;
    voice->position = ownRate ? MixAtOwnRate(voice, out, count, gains, read, &mixed)
                              : MixResampled(voice, out, count, outRateHz, gains, read, &mixed);
    return mixed;
}

}  // namespace

namespace {

struct VoiceGuard {
    DWORD bytes = 0;
    BYTE pattern = 0;
};

VoiceGuard& Guard() {
    static VoiceGuard guard;
    return guard;
}

}  // namespace

void PlantVoiceGuard(DWORD bytes, BYTE pattern) { Guard() = {bytes, pattern}; }

bool SetUpVoice(RenderVoice* voice, const WAVEFORMATEX* format, const SampleLayout& layout, DWORD sizeBytes) {
    const VoiceGuard guard = Guard();
    if (sizeBytes > ~static_cast<DWORD>(0) - guard.bytes) return false;
    voice->memory.reset(static_cast<BYTE*>(malloc(sizeBytes + guard.bytes)));
    if (voice->memory == nullptr) return false;
    memset(voice->memory.get(), SilentByte(layout), sizeBytes);
    memset(voice->memory.get() + sizeBytes, guard.pattern, guard.bytes);
    voice->layout = layout;
    voice->blockAlign = format->nBlockAlign;
    voice->ownRateHz = format->nSamplesPerSec;
    voice->rateHz = format->nSamplesPerSec;
    voice->sizeBytes = sizeBytes;
    voice->frames = voice->blockAlign ? sizeBytes / voice->blockAlign : 0;
    size_t formatBytes = sizeof(WAVEFORMATEX) + (format->wFormatTag == WAVE_FORMAT_PCM ? 0 : format->cbSize);
    const BYTE* block = reinterpret_cast<const BYTE*>(format);
    voice->format.assign(block, block + formatBytes);
    MapChannels(voice);
    return true;
}

void LoseVoice(RenderVoice* voice) {
    voice->playing = false;
    voice->lost = true;
    memset(voice->memory.get(), SilentByte(voice->layout), voice->sizeBytes);
}

DWORD VoicePositionBytes(const RenderVoice& voice) {
    return static_cast<DWORD>((voice.position >> POSITION_FRACTION_BITS) * voice.blockAlign);
}

void SetVoicePosition(RenderVoice* voice, DWORD bytes) {
    if (voice->frames == 0) return;
    uint32_t frame = voice->blockAlign ? bytes / voice->blockAlign : 0;
    voice->position = static_cast<uint64_t>(frame % voice->frames) << POSITION_FRACTION_BITS;
}

DWORD VoiceStatus(const RenderVoice& voice) {
    if (voice.lost) return DSBSTATUS_BUFFERLOST;
    if (!voice.playing) return 0;
    return DSBSTATUS_PLAYING | (voice.looping ? DSBSTATUS_LOOPING : 0);
}

uint32_t MixVoice(RenderVoice* voice, float* out, uint32_t count, DWORD outRateHz) {
    if (!voice->playing || voice->frames == 0 || outRateHz == 0) return 0;
    const SampleLayout& layout = voice->layout;
    bool pcm16 = layout.encoding == SampleEncoding::SignedInteger && layout.bytesPerSample == 2;
    if (pcm16 && layout.channels == 1) return Mix(voice, out, count, outRateHz, Mono16());
    if (pcm16 && layout.channels == 2 && (layout.channelMask == 0 || layout.channelMask == 0x3)) {
        return Mix(voice, out, count, outRateHz, Stereo16());
    }
    if (layout.channels == 1) return Mix(voice, out, count, outRateHz, AnyMono{voice});
    return Mix(voice, out, count, outRateHz, AnyFormat{voice});
}

}  // namespace panelhost
