// The render: every voice of the host's DirectSound mixed, sample by sample,
// onto the run's own timeline. The run moves it on after each frame
// (RenderTo the frame's end), so what the module starts during frame n
// sounds from frame n's time, however loaded the machine is. The sum of all
// voices is clipped at full scale and kept at the primary buffer's output
// format (its rate and channels, 16-bit).
#pragma once

#include <windows.h>

#include <stdint.h>

#include <vector>

#include "render_voice.h"

namespace panelhost {

struct RenderFormat {
    DWORD rateHz = DS_DEFAULT_PRIMARY_RATE_HZ;
    int channels = 2;
};

// A new timeline at 0 s with nothing rendered; live voices stay registered.
void ResetRender();
// A primary buffer's SetFormat: the output's rate and channels, taken until
// a voice first sounds and kept from then on.
void SetRenderFormat(const WAVEFORMATEX& format);
RenderFormat CurrentRenderFormat();
// The same as a 16-bit PCM format, as a primary buffer reports it.
WAVEFORMATEX RenderWaveFormat();

void AddVoice(RenderVoice* voice);
void RemoveVoice(RenderVoice* voice);

// Mixes every playing voice from where the timeline stands up to `seconds`.
void RenderTo(double seconds);
double RenderedSeconds();          // where the timeline stands
int64_t RenderedFrames();
// Interleaved output samples, full scale 32767.
const std::vector<int16_t>& RenderedSamples();
// The same, moved out (the render holds silence in their place): a run's sound without a copy.
std::vector<int16_t> TakeRenderedSamples();

// A voice played once to its end, on the run's clock (since ResetRender).
struct VoiceEnd {
    int number;  // the voice's buffer
    double seconds;
};
const std::vector<VoiceEnd>& VoiceEnds();

// What the render has cost since ResetRender: voice frames mixed (one voice
// contributing to one output frame), output frames that any voice reached,
// and the time spent mixing.
struct RenderCost {
    uint64_t voiceFrames = 0;
    uint64_t mixedFrames = 0;
    double mixMs = 0;
};
const RenderCost& RenderCosts();

}  // namespace panelhost
