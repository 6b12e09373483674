// A buffer's render state: decoding its samples, its position and status, and
// mixing it into the output with its rate, volume and pan. Holds no state of
// its own beyond the voices it is given.
#include "render_voice.h"

#include <dsound.h>
#include <string.h>  // memcpy, memset

namespace panelhost {

namespace {

// Each speaker is one bit of a channel mask, and the three groups share no bit. A bit outside all
// of them, and outside the low-frequency one, gets weight 0 on both sides in MapChannels, so its
// channel is silent.
enum : DWORD {
    SPEAKERS_LEFT = 0x1 | 0x10 | 0x40 | 0x200 | 0x1000 | 0x8000,     // front, back, front-centre, side, top
    SPEAKERS_RIGHT = 0x2 | 0x20 | 0x80 | 0x400 | 0x4000 | 0x20000,
    SPEAKERS_CENTRE = 0x4 | 0x100 | 0x800 | 0x2000 | 0x10000,       // front, back, top centres
    LOW_FREQUENCY_SPEAKER = 0x8,
};
const float CentreWeight = 0.70710678f;  // a centre speaker shared by both sides keeps its power
// A DWORD mask can name at most 32 speakers. MapChannels and DecodeVoice both stop at this count,
// so further channels are left out of the mix.
enum { MAX_MAPPED_CHANNELS = 32 };

// The usual speakers of a format that names none, by channel count.
DWORD UsualSpeakers(int channels) {
    // The index is the channel count: 6 gives 0x3F, which is front pair, centre, low frequency and
    // back pair. From 9 channels on the result is 0, and MapChannels then deals the channels out
    // left and right in turn.
    static const DWORD masks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
    return channels < static_cast<int>(sizeof(masks) / sizeof(masks[0])) ? masks[channels] : 0;
}

// Sets mixChannels, so it has to run after the layout is stored and before the samples are sized.
void MapChannels(RenderVoice* voice) {
    int channels = voice->layout.channels;
    voice->mixChannels = channels == 1 ? 1 : 2;
    if (channels == 1) {
        voice->leftWeight[0] = voice->rightWeight[0] = 1.0f;
        return;
    }
    DWORD mask = voice->layout.channelMask != 0 ? voice->layout.channelMask : UsualSpeakers(channels);
    // Channels lie in a frame in ascending order of their mask bits, so one bit walks upwards
    // across the whole loop. Mask 0x33 gives channels 0 to 3 the speakers 0x1, 0x2, 0x10 and 0x20.
    DWORD bit = 1;
    for (int c = 0; c < channels && c < MAX_MAPPED_CHANNELS; ++c) {
        while (bit != 0 && (mask & bit) == 0) bit <<= 1;
        // Channels the mask does not name take the sides in turn.
        DWORD speaker = bit != 0 ? bit : (c % 2 == 0 ? 0x1 : 0x2);
        // Steps past the speaker just used, so that no two channels get the same bit. Once shifted
        // out at the top the bit stays 0, and the remaining channels take the fallback.
        if (bit != 0) bit <<= 1;
        float left = speaker & SPEAKERS_LEFT ? 1.0f : speaker & SPEAKERS_CENTRE ? CentreWeight : 0.0f;
        float right = speaker & SPEAKERS_RIGHT ? 1.0f : speaker & SPEAKERS_CENTRE ? CentreWeight : 0.0f;
        if (speaker == LOW_FREQUENCY_SPEAKER) left = right = 0.0f;  // no subwoofer in a stereo mix
        voice->leftWeight[c] = left;
        voice->rightWeight[c] = right;
    }
}

// Integer samples come out from -1 up to just below 1: an unsigned byte of 0 gives -1, 128 gives 0
// and 255 about 0.992. Float samples pass through unclamped.
float Sample(const BYTE* at, const SampleLayout& layout) {
    switch (layout.encoding) {
        case SampleEncoding::Unsigned8: return (static_cast<int>(at[0]) - 128) / 128.0f;
        case SampleEncoding::Float: {
            float value;
            // Copied rather than read through a float pointer, since a sample may start at an
            // address not aligned for float.
            memcpy(&value, at, sizeof(value));
            return value;
        }
        case SampleEncoding::SignedInteger: break;
    }
    // Little-endian, most significant byte last: the top four bytes carry the value.
    int32_t value = 0;
    int bytes = layout.bytesPerSample;
    // The last byte lands in bits 24 to 31, which puts the sign in bit 31 for every width. The
    // 16-bit sample 0x4000 becomes 0x40000000, and divided by 2^31 that is 0.5.
    for (int i = bytes - 1, shift = 24; i >= 0 && shift >= 0; --i, shift -= 8) {
        value |= static_cast<int32_t>(static_cast<uint32_t>(at[i]) << shift);
    }
    return value / 2147483648.0f;
}

// Unsigned 8-bit audio rests at its midpoint; zero bytes there would decode to -1, not to silence.
BYTE SilentByte(const SampleLayout& layout) { return layout.encoding == SampleEncoding::Unsigned8 ? 0x80 : 0x00; }

}  // namespace

void SetUpVoice(RenderVoice* voice, const WAVEFORMATEX* format, const SampleLayout& layout, DWORD sizeBytes) {
    voice->layout = layout;
    voice->blockAlign = format->nBlockAlign;
    voice->ownRateHz = format->nSamplesPerSec;
    voice->rateHz = format->nSamplesPerSec;
    voice->sizeBytes = sizeBytes;
    // A partial frame at the end of the buffer is not counted, so it is never decoded or played. A
    // zero block size gives no frames, which MixVoice and SetVoicePosition check for.
    voice->frames = voice->blockAlign ? sizeBytes / voice->blockAlign : 0;
    // Plain PCM has no extra bytes and its cbSize is ignored by convention. For other tags the
    // extension of cbSize bytes must be readable behind the structure.
    size_t formatBytes = sizeof(WAVEFORMATEX) + (format->wFormatTag == WAVE_FORMAT_PCM ? 0 : format->cbSize);
    const BYTE* block = reinterpret_cast<const BYTE*>(format);
    voice->format.assign(block, block + formatBytes);
    voice->bytes.assign(sizeBytes, SilentByte(layout));
    MapChannels(voice);
    voice->samples.assign(static_cast<size_t>(voice->frames) * voice->mixChannels, 0.0f);
}

// Must run after bytes change, because MixVoice reads only the decoded samples. Frames the range
// merely touches are decoded whole: with 4-byte frames, offset 6 and count 4 give first 1 and last
// 3, so frames 1 and 2.
void DecodeVoice(RenderVoice* voice, DWORD offset, DWORD count) {
    if (voice->blockAlign == 0 || offset >= voice->sizeBytes) return;
    uint32_t first = offset / voice->blockAlign;
    // Added in 64 bits, so that a large count cannot wrap round to a small end.
    uint64_t end = static_cast<uint64_t>(offset) + count;
    uint32_t last = static_cast<uint32_t>((end + voice->blockAlign - 1) / voice->blockAlign);
    // The range is cut off at the buffer's end, not wrapped to its start; a region that wraps
    // needs a second call with offset 0.
    if (last > voice->frames) last = voice->frames;
    const SampleLayout& layout = voice->layout;
    int channels = layout.channels < MAX_MAPPED_CHANNELS ? layout.channels : MAX_MAPPED_CHANNELS;
    for (uint32_t frame = first; frame < last; ++frame) {
        const BYTE* at = &voice->bytes[static_cast<size_t>(frame) * voice->blockAlign];
        if (voice->mixChannels == 1) {
            voice->samples[frame] = Sample(at, layout);
            continue;
        }
        float left = 0.0f, right = 0.0f;
        for (int c = 0; c < channels; ++c) {
            float value = Sample(at + c * layout.bytesPerSample, layout);
            // The sides are plain sums, neither scaled down nor clamped, so a multichannel frame
            // can exceed 1.
            left += value * voice->leftWeight[c];
            right += value * voice->rightWeight[c];
        }
        voice->samples[2 * static_cast<size_t>(frame)] = left;
        voice->samples[2 * static_cast<size_t>(frame) + 1] = right;
    }
}

// Raw bytes and decoded samples are silenced together so that they still agree. Sizes and position
// are kept.
void LoseVoice(RenderVoice* voice) {
    voice->playing = false;
    voice->lost = true;
    memset(voice->bytes.data(), SilentByte(voice->layout), voice->bytes.size());
    voice->samples.assign(voice->samples.size(), 0.0f);
}

// The fraction is dropped, so the result is always the start of a frame.
DWORD VoicePositionBytes(const RenderVoice& voice) {
    return static_cast<DWORD>((voice.position >> POSITION_FRACTION_BITS) * voice.blockAlign);
}

void SetVoicePosition(RenderVoice* voice, DWORD bytes) {
    if (voice->frames == 0) return;
    uint32_t frame = voice->blockAlign ? bytes / voice->blockAlign : 0;
    // Rounds down to a whole frame and wraps: with 4-byte frames and 100 of them, byte 410 is
    // frame 102 and becomes frame 2.
    voice->position = static_cast<uint64_t>(frame % voice->frames) << POSITION_FRACTION_BITS;
}

DWORD VoiceStatus(const RenderVoice& voice) {
    if (voice.lost) return DSBSTATUS_BUFFERLOST;
    if (!voice.playing) return 0;
    return DSBSTATUS_PLAYING | (voice.looping ? DSBSTATUS_LOOPING : 0);
}

// Adds to what `out` already holds, so several voices can share one buffer.
void MixVoice(RenderVoice* voice, float* out, int outChannels, uint32_t count, DWORD outRateHz) {
    if (!voice->playing || voice->frames == 0 || outRateHz == 0) return;
    const uint64_t end = static_cast<uint64_t>(voice->frames) << POSITION_FRACTION_BITS;
    // Source frames per output frame in fixed point: 22050 Hz into 44100 Hz steps by half a frame,
    // 0x80000000.
    const uint64_t step = (static_cast<uint64_t>(voice->rateHz) << POSITION_FRACTION_BITS) / outRateHz;
    const float fractionScale = 1.0f / 4294967296.0f;
    ChannelGains gains = MixGains(voice->volume, voice->pan);
    const float* samples = voice->samples.data();
    const int width = voice->mixChannels;
    uint64_t position = voice->position;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = static_cast<uint32_t>(position >> POSITION_FRACTION_BITS);
        // At the last frame a looping voice blends towards frame 0, so the seam is smooth; any
        // other voice holds its last frame instead of reading past the end.
        uint32_t next = at + 1 < voice->frames ? at + 1 : voice->looping ? 0 : at;
        float fraction = static_cast<uint32_t>(position) * fractionScale;
        // Linear interpolation between the two source frames around the position.
        float left = samples[at * width] + (samples[next * width] - samples[at * width]) * fraction;
        float right = width == 1 ? left
                                 : samples[at * 2 + 1] + (samples[next * 2 + 1] - samples[at * 2 + 1]) * fraction;
        if (outChannels == 1) {
            out[i] += 0.5f * (left * gains.left + right * gains.right);
        } else {
            out[2 * i] += left * gains.left;
            out[2 * i + 1] += right * gains.right;
        }
        position += step;
        if (position < end) continue;
        if (!voice->looping) {
            voice->playing = false;
            position = 0;
            // The rest of the output is left as it was, and the position is back at the start.
            break;
        }
        // A remainder rather than one subtraction, as a step can be longer than a short loop: in 3
        // frames, position 2 plus a step of 4 gives 6, which wraps to 0.
        position %= end;
    }
    voice->position = position;
}

}  // namespace panelhost
