// DirectSound's rules: levels, ranges and the formats a secondary buffer takes.
// Holds no state.
#include "directsound_rules.h"

#include <dsound.h>

#include <math.h>  // pow

namespace panelhost {

namespace {

// Volume and pan are added in hundredths of a decibel and only then turned into amplitudes, one
// per output channel. The range checks answer with a code and change nothing. JudgeSecondaryFormat
// runs its tests in order and stops at the first that fails, giving the caller the reason; once
// all have passed it fills in the sample layout instead. The first field of each GUID here equals
// the plain format tag for the same encoding.
const GUID SubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID SubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

enum : WORD {
    TAG_PCM = 1,
    TAG_FLOAT = 3,
    TAG_EXTENSIBLE = 0xFFFE,
    EXTENSION_BYTES = 22,  // what an extensible format adds after WAVEFORMATEX
};

HRESULT Refused(HRESULT code, std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
    return code;
}

}  // namespace

double LevelAmplitude(LONG hundredthsDb) {
    // At the floor the formula would still give 10^-5, so silence is a case of its own. It also
    // catches sums below -10000, which MixGains can produce.
    if (hundredthsDb <= DS_MIN_VOLUME) return 0.0;
    if (hundredthsDb >= 0) return 1.0;
    return pow(10.0, hundredthsDb / 2000.0);
}

ChannelGains MixGains(LONG volume, LONG pan) {
    // A right pan attenuates the left channel, a left pan the right one.
    LONG left = volume - (pan > 0 ? pan : 0);
    // The pan is negative here, so adding it lowers the level. With volume -600 and pan -1000 the
    // right channel is at -1600, about 0.158, and the left stays at -600, about 0.501.
    LONG right = volume + (pan < 0 ? pan : 0);
    return {static_cast<float>(LevelAmplitude(left)), static_cast<float>(LevelAmplitude(right))};
}

HRESULT JudgeVolume(LONG volume) {
    return volume < DS_MIN_VOLUME || volume > DS_MAX_VOLUME ? DSERR_INVALIDPARAM : DS_OK;
}

HRESULT JudgePan(LONG pan) { return pan < DS_MIN_PAN || pan > DS_MAX_PAN ? DSERR_INVALIDPARAM : DS_OK; }

HRESULT JudgeFrequency(DWORD rateHz) {
    // Has to come before the range test, which would refuse 0 as below 100 Hz.
    if (rateHz == 0) return DS_OK;  // the buffer's own rate
    return rateHz < DS_MIN_RATE_HZ || rateHz > DS_MAX_RATE_HZ ? DSERR_INVALIDPARAM : DS_OK;
}

DWORD RateTaken(DWORD rateHz, DWORD ownRateHz) { return rateHz == 0 ? ownRateHz : rateHz; }

DWORD BufferBytesTaken(DWORD bytes, WORD blockAlign) {
    if (blockAlign == 0) return bytes;
    // The division drops the part block: 10 bytes in blocks of 4 give 13 / 4 = 3 blocks, so 12
    // bytes.
    return (bytes + blockAlign - 1) / blockAlign * blockAlign;
}

HRESULT JudgeSecondaryFormat(const WAVEFORMATEX* f, DWORD bufferBytes, std::string* why, SampleLayout* layout) {
    if (f == nullptr) return Refused(DSERR_INVALIDPARAM, why, "no format");
    WORD tag = f->wFormatTag;
    DWORD mask = 0;
    if (tag != TAG_PCM && tag != TAG_FLOAT && tag != TAG_EXTENSIBLE) {
        return Refused(DSERR_BADFORMAT, why, "a compressed format (tag " + std::to_string(tag) + "): save it as 16-bit PCM");
    }
    if (tag == TAG_EXTENSIBLE) {
        // The cast below reads fields that lie past WAVEFORMATEX, so the format must first declare
        // that it has them.
        if (f->cbSize < EXTENSION_BYTES) {
            return Refused(DSERR_BADFORMAT, why, "an extensible format without its extension: save it again");
        }
        const WAVEFORMATEXTENSIBLE* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(f);
        // From here on tag tells how the samples are encoded, while f->wFormatTag still tells
        // which header they came in.
        if (IsEqualGUID(x->SubFormat, SubtypePcm)) tag = TAG_PCM;
        else if (IsEqualGUID(x->SubFormat, SubtypeFloat)) tag = TAG_FLOAT;
        else return Refused(DSERR_INVALIDPARAM, why, "a compressed format in an extensible header: save it as 16-bit PCM");
        mask = x->dwChannelMask;
    }
    // Tested ahead of the block size, since 12-bit stereo in 3-byte blocks would match there.
    if (f->nChannels == 0 || f->wBitsPerSample == 0 || f->wBitsPerSample % 8 != 0) {
        return Refused(DSERR_INVALIDPARAM, why, "no channels or a sample width that is not whole bytes: save it as 16-bit PCM");
    }
    if (f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8) {
        return Refused(DSERR_BADFORMAT, why, "its block size does not match channels and sample width: save it again");
    }
    // Goes by the header's own tag, so float and extensible formats, even extensible PCM, are not
    // held to this.
    if (f->wFormatTag == TAG_PCM && f->nAvgBytesPerSec != f->nSamplesPerSec * f->nBlockAlign) {
        return Refused(DSERR_BADFORMAT, why, "its bytes a second do not match rate and block size: save it again");
    }
    if (tag == TAG_PCM && f->wBitsPerSample > 32) {
        return Refused(DSERR_BADFORMAT, why, "PCM of " + std::to_string(f->wBitsPerSample) +
                                                 " bits: save it as 16-bit PCM");
    }
    if (tag == TAG_FLOAT && f->wBitsPerSample != 32) {
        return Refused(DSERR_BADFORMAT, why, "floating-point samples of " + std::to_string(f->wBitsPerSample) +
                                                 " bits: save it as 16-bit PCM or 32-bit float");
    }
    if (f->nSamplesPerSec < DS_MIN_RATE_HZ || f->nSamplesPerSec > DS_MAX_RATE_HZ) {
        return Refused(DSERR_BADFORMAT, why, "a rate outside 100 to 200000 Hz: resample it (22050 or 44100 Hz)");
    }
    if (bufferBytes == 0) return Refused(DSERR_INVALIDPARAM, why, "it holds no samples: save the sound again");
    if (bufferBytes < DS_MIN_BUFFER_BYTES) {
        return Refused(DSERR_INVALIDPARAM, why, "its samples take " + std::to_string(bufferBytes) +
                                                    " bytes, below the 4 bytes of DirectSound's smallest buffer: "
                                                    "make the sound longer");
    }
    // The limit is one byte short of 256 MB: a buffer of exactly 268435456 bytes is refused.
    if (bufferBytes > DS_MAX_BUFFER_BYTES) {
        return Refused(DSERR_INVALIDPARAM, why, "its samples take more than the 256 MB of DirectSound's largest "
                                                "buffer: shorten it or lower its rate");
    }
    if (layout != nullptr) {
        layout->bytesPerSample = f->wBitsPerSample / 8;
        // Width decides only among PCM formats: one byte is unsigned, two to four bytes are
        // signed.
        layout->encoding = tag == TAG_FLOAT ? SampleEncoding::Float
                           : layout->bytesPerSample == 1 ? SampleEncoding::Unsigned8
                                                         : SampleEncoding::SignedInteger;
        layout->channels = f->nChannels;
        layout->channelMask = mask;
    }
    return DS_OK;
}

}  // namespace panelhost
