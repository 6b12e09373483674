// One secondary buffer as the render plays it: its memory, holding the
// samples as the module wrote them (mixed from there: no second copy), and
// its play state (playing, looping, lost, position, rate, volume, pan) on the
// run's clock. The host's buffer object owns one; the render mixes every
// voice that is registered with it.
#pragma once

#include <windows.h>

#include <stdint.h>
#include <stdlib.h>  // free

#include <memory>
#include <vector>

#include "directsound_rules.h"

namespace panelhost {

enum { POSITION_FRACTION_BITS = 32 };  // a voice's position: source frames in 32.32 fixed point

struct FreeMemory {
    void operator()(BYTE* memory) const { free(memory); }
};

struct RenderVoice {
    SampleLayout layout;
    WORD blockAlign = 0;
    DWORD ownRateHz = 0;
    DWORD sizeBytes = 0;
    uint32_t frames = 0;
    std::vector<BYTE> format;                   // the format block as given, for GetFormat
    std::unique_ptr<BYTE, FreeMemory> memory;   // sizeBytes of samples, as Lock hands them out
    float leftWeight[32] = {};   // what each source channel gives the left and right
    float rightWeight[32] = {};  // output (a downmix of more than two channels)

    int number = 0;  // the buffer's, in the host's records
    bool playing = false;
    bool looping = false;
    bool lost = false;
    uint64_t position = 0;  // POSITION_FRACTION_BITS fixed point
    DWORD rateHz = 0;
    LONG volume = 0;
    LONG pan = 0;
};

// Sizes the voice for an accepted format and buffer size (already rounded to
// whole blocks); its memory starts silent. False when there is no memory for it.
bool SetUpVoice(RenderVoice* voice, const WAVEFORMATEX* format, const SampleLayout& layout, DWORD sizeBytes);

// For tests: voices set up from now on keep `bytes` of `pattern` after their
// samples, where a read past a buffer's end would find them (0: none).
void PlantVoiceGuard(DWORD bytes, BYTE pattern);

// A lost buffer's memory is gone: it plays nothing until it is refilled.
void LoseVoice(RenderVoice* voice);

DWORD VoicePositionBytes(const RenderVoice& voice);
// Rounded down to a whole block; a position past the end wraps.
void SetVoicePosition(RenderVoice* voice, DWORD bytes);
// DSBSTATUS_PLAYING, _LOOPING and _BUFFERLOST as GetStatus gives them.
DWORD VoiceStatus(const RenderVoice& voice);

// Adds `count` stereo output frames of the voice, from where it stands, into
// `out` (interleaved) at outRateHz, and moves it on: an exact copy at the
// output's own rate, else band-limited (resampler.h). A voice played once
// stops at its end and goes back to its start. Returns the output frames it
// sounded in (fewer than `count` when it ended).
uint32_t MixVoice(RenderVoice* voice, float* out, uint32_t count, DWORD outRateHz);

}  // namespace panelhost
