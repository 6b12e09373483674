// DirectSound's rules, in one place: the ranges it accepts, what volume and
// pan do to a channel's level, how a rate is taken, and which secondary-buffer
// formats it refuses. The host's DirectSound, its render and `panelhost
// check` all judge by these, so a file the simulator cannot play never
// passes here. They live in the render's room, the lowest that judges by
// them. Measured against Wine's DirectSound
// (tests/panel_host/directsound/directsound_rules_test).
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <string>

namespace panelhost {

enum : LONG {
    DS_MIN_VOLUME = -10000,  // hundredths of a decibel: silence
    DS_MAX_VOLUME = 0,       // full level; DirectSound never amplifies
    DS_MIN_PAN = -10000,     // left only
    DS_MAX_PAN = 10000,      // right only
};

enum : DWORD {
    DS_MIN_RATE_HZ = 100,               // a secondary buffer's playback rate
    DS_MAX_RATE_HZ = 200000,
    DS_MIN_BUFFER_BYTES = 4,
    DS_MAX_BUFFER_BYTES = 0x0FFFFFFF,
    DS_DEFAULT_PRIMARY_RATE_HZ = 22050,  // a primary buffer before SetFormat: 22050 Hz, 8-bit stereo
};

// Amplitude of a level in hundredths of a decibel: 10^(v/2000). -10000 and
// below is silence itself, not a very quiet sound.
double LevelAmplitude(LONG hundredthsDb);

// What one buffer's volume and pan leave of each output channel. Pan
// attenuates the far channel by |pan|/100 dB and leaves the near one, and
// the attenuation adds to the volume's (both in decibels).
struct ChannelGains {
    float left;
    float right;
};
ChannelGains MixGains(LONG volume, LONG pan);

// SetVolume, SetPan and SetFrequency refuse a value outside their range
// with DSERR_INVALIDPARAM and leave the buffer as it was.
HRESULT JudgeVolume(LONG volume);
HRESULT JudgePan(LONG pan);
HRESULT JudgeFrequency(DWORD rateHz);
// The rate a buffer plays at after SetFrequency(rateHz): 0 is its own.
DWORD RateTaken(DWORD rateHz, DWORD ownRateHz);

// A buffer's size as DirectSound makes it: rounded up to whole blocks.
DWORD BufferBytesTaken(DWORD bytes, WORD blockAlign);

// The sample encoding of an accepted format.
enum class SampleEncoding { Unsigned8, SignedInteger, Float };
struct SampleLayout {
    SampleEncoding encoding = SampleEncoding::SignedInteger;
    int bytesPerSample = 2;
    int channels = 1;
    DWORD channelMask = 0;  // the speakers of an extensible format; 0: the usual ones for the count
};

// What DirectSound refuses for a secondary buffer whatever the device: 0
// when it takes the format and size (and `layout`, when given, says how its
// samples are held), else the code it answers and, in `why`, what a
// builder can do about it. Wine's DirectSound takes a little more than the
// simulator's does (rates out of range at creation, PCM wider than 32 bits,
// floats other than 32 bits): those are refused here with DSERR_BADFORMAT,
// as a compressed format is (Wine answers E_NOTIMPL to that).
HRESULT JudgeSecondaryFormat(const WAVEFORMATEX* format, DWORD bufferBytes, std::string* why,
                             SampleLayout* layout = nullptr);

}  // namespace panelhost
