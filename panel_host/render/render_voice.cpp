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

// The speakers heard on each side of the stereo mix (Windows' SPEAKER_ bits, mmreg.h).
enum : DWORD {
    SPEAKERS_LEFT = SPEAKER_FRONT_LEFT | SPEAKER_BACK_LEFT | SPEAKER_FRONT_LEFT_OF_CENTER | SPEAKER_SIDE_LEFT |
                    SPEAKER_TOP_FRONT_LEFT | SPEAKER_TOP_BACK_LEFT,
    SPEAKERS_RIGHT = SPEAKER_FRONT_RIGHT | SPEAKER_BACK_RIGHT | SPEAKER_FRONT_RIGHT_OF_CENTER | SPEAKER_SIDE_RIGHT |
                     SPEAKER_TOP_FRONT_RIGHT | SPEAKER_TOP_BACK_RIGHT,
    SPEAKERS_CENTRE = SPEAKER_FRONT_CENTER | SPEAKER_BACK_CENTER | SPEAKER_TOP_CENTER | SPEAKER_TOP_FRONT_CENTER |
                      SPEAKER_TOP_BACK_CENTER,
};
// The usual speakers of a format that names none, by channel count, as
// Windows lays them out (its KSAUDIO_SPEAKER_MONO, _STEREO, _QUAD, _5POINT1
// and _7POINT1_SURROUND; three, five and seven channels in between).
enum : DWORD {
    SPEAKERS_MONO = SPEAKER_FRONT_CENTER,
    SPEAKERS_STEREO = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT,
    SPEAKERS_3POINT0 = SPEAKERS_STEREO | SPEAKER_FRONT_CENTER,
    SPEAKERS_QUAD = SPEAKERS_STEREO | SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT,
    SPEAKERS_5POINT0 = SPEAKERS_QUAD | SPEAKER_FRONT_CENTER,
    SPEAKERS_5POINT1 = SPEAKERS_5POINT0 | SPEAKER_LOW_FREQUENCY,
    SPEAKERS_6POINT1 = SPEAKERS_5POINT1 | SPEAKER_BACK_CENTER,
    SPEAKERS_7POINT1_SURROUND = SPEAKERS_5POINT1 | SPEAKER_SIDE_LEFT | SPEAKER_SIDE_RIGHT,
};
static_assert(SPEAKERS_QUAD == 0x33 && SPEAKERS_6POINT1 == 0x13F && SPEAKERS_7POINT1_SURROUND == 0x63F,
              "the masks Windows gives these layouts");
const float CentreWeight = 0.70710678f;  // a centre speaker shared by both sides keeps its power
enum { MAX_MAPPED_CHANNELS = 32 };       // channels past these are not heard
const uint32_t RunFrames = 1024;        // output frames resampled at a time
const uint32_t RunSourceFrames = 4096;  // the source frames their positions span, at most

DWORD UsualSpeakers(int channels) {
    static const DWORD masks[] = {0, SPEAKERS_MONO, SPEAKERS_STEREO, SPEAKERS_3POINT0, SPEAKERS_QUAD,
                                  SPEAKERS_5POINT0, SPEAKERS_5POINT1, SPEAKERS_6POINT1, SPEAKERS_7POINT1_SURROUND};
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
        DWORD speaker = bit != 0 ? bit : (c % 2 == 0 ? SPEAKER_FRONT_LEFT : SPEAKER_FRONT_RIGHT);
        if (bit != 0) bit <<= 1;
        float left = speaker & SPEAKERS_LEFT ? 1.0f : speaker & SPEAKERS_CENTRE ? CentreWeight : 0.0f;
        float right = speaker & SPEAKERS_RIGHT ? 1.0f : speaker & SPEAKERS_CENTRE ? CentreWeight : 0.0f;
        if (speaker == SPEAKER_LOW_FREQUENCY) left = right = 0.0f;  // no subwoofer in a stereo mix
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

// Whether the voice goes on from `position`: before its end it does, and
// a loop goes on from its start, while a one-shot that reached its end
// stops and goes back to its start, as DirectSound leaves a one-shot that ended.
bool KeepsPlaying(RenderVoice* voice, uint64_t* position, uint64_t end) {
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
        if (!KeepsPlaying(voice, &position, end)) break;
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

// Output frames from `position` on that a run resamples at once: no more
// than `wanted`, than the scratch holds the source frames of, or than lie
// before the samples' end (where a loop wraps and a one-shot stops).
uint32_t RunLength(uint64_t position, uint64_t step, uint64_t end, uint32_t wanted) {
    uint32_t run = wanted < RunFrames ? wanted : RunFrames;
    if (step == 0) return run;
    uint64_t fits = (static_cast<uint64_t>(RunSourceFrames) << POSITION_FRACTION_BITS) / step;
    uint64_t beforeEnd = (end - position + step - 1) / step;
    if (fits < run) run = fits < 1 ? 1 : static_cast<uint32_t>(fits);
    return beforeEnd < run ? static_cast<uint32_t>(beforeEnd) : run;
}

// Any other rate, or a position between two frames: each output frame is
// the band-limited filter's sum around the position, which then moves on by
// the rate's step. The source frames under a run of output frames are read
// once for all of them.
template <typename Read>
uint64_t MixResampled(RenderVoice* voice, float* out, uint32_t count, DWORD outRateHz, const ChannelGains& gains,
                      Read read, uint32_t* mixed) {
    const uint64_t end = static_cast<uint64_t>(voice->frames) << POSITION_FRACTION_BITS;
    const uint64_t step = (static_cast<uint64_t>(voice->rateHz) << POSITION_FRACTION_BITS) / outRateHz;
    const ResampleFilter filter = FilterFor(voice->rateHz, outRateHz);
    // The render runs on one thread; at their widest these are too large for its stack.
    static float left[RunSourceFrames + RESAMPLE_MAX_TAPS + RESAMPLE_READ_PAST];
    static float right[RunSourceFrames + RESAMPLE_MAX_TAPS + RESAMPLE_READ_PAST];
    uint64_t position = voice->position;
    for (uint32_t i = 0; i < count;) {
        const uint32_t run = RunLength(position, step, end, count - i);
        const uint64_t last = position + (run - 1) * step;
        const int64_t first = static_cast<int64_t>(position >> POSITION_FRACTION_BITS) + filter.first;
        const int64_t spanned = static_cast<int64_t>(last >> POSITION_FRACTION_BITS) + filter.first - first;
        Gather(voice, read, first, static_cast<int>(spanned) + filter.count + RESAMPLE_READ_PAST, left, right);
        ResampleRun(filter, left, Read::MONO ? nullptr : right, first, position, step, run,
                    ResampleOutput{out + 2 * i, gains.left, gains.right});
        i += run;
        *mixed = i;
        position = last + step;
        if (!KeepsPlaying(voice, &position, end)) break;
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
    if (pcm16 && layout.channels == 2 && (layout.channelMask == 0 || layout.channelMask == SPEAKERS_STEREO)) {
        return Mix(voice, out, count, outRateHz, Stereo16());
    }
    if (layout.channels == 1) return Mix(voice, out, count, outRateHz, AnyMono{voice});
    return Mix(voice, out, count, outRateHz, AnyFormat{voice});
}

}  // namespace panelhost
