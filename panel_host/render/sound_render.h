// The render: every voice of the host's DirectSound mixed, sample by sample,
// onto the run's own timeline. The run moves it on after each frame
// (RenderTo the frame's end), so what the module starts during frame n
// sounds from frame n's time, however loaded the machine is. The sum of all
// voices is clipped at full scale and kept as 16-bit stereo at the output
// rate, which stands for the device's: DirectSound mixes at the device's own
// rate whatever the primary buffer's format says (it has no effect on
// current Windows drivers), so a module's SetFormat never changes the mix.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <vector>

#include "render_levels.h"
#include "render_voice.h"

namespace panelhost {

enum : DWORD {
    RENDER_DEFAULT_RATE_HZ = 48000,  // the rate of a usual device's mixer, and Wine's
    RENDER_MIN_RATE_HZ = 8000,
    RENDER_MAX_RATE_HZ = 192000,
};

struct RenderFormat {
    DWORD rateHz = RENDER_DEFAULT_RATE_HZ;
    int channels = 2;
};

// A new timeline at 0 s with nothing rendered; live voices stay registered.
void ResetRender();
// The output rate of the timelines from the next ResetRender on; false (and
// nothing changed) outside RENDER_MIN_RATE_HZ to RENDER_MAX_RATE_HZ.
bool SetRenderRate(DWORD rateHz);
RenderFormat CurrentRenderFormat();
// The same as a 16-bit PCM format, as a device's stream takes it.
WAVEFORMATEX RenderWaveFormat();

void AddVoice(RenderVoice* voice);
void RemoveVoice(RenderVoice* voice);
// The voices registered now, to be read (the studio's meters), never changed.
const std::vector<RenderVoice*>& RenderVoices();

// Mixes every playing voice from where the timeline stands up to `seconds`.
void RenderTo(double seconds);
double RenderedSeconds();          // where the timeline stands
int64_t RenderedFrames();
// Interleaved output samples, full scale 32767: the whole timeline, or for a
// streamed one its last seconds, from frame RenderedSamplesFrom() on.
const std::vector<int16_t>& RenderedSamples();
int64_t RenderedSamplesFrom();
// The same, moved out (the render holds silence in their place): a run's sound without a copy.
std::vector<int16_t> TakeRenderedSamples();
// The timeline's levels, window by window, whether it is kept or streamed;
// taken, the render's start again empty.
const SoundLevels& RenderedLevels();
SoundLevels TakeRenderedLevels();
// Whether the levels keep each window's octave bands from the next
// ResetRender on: they do unless told (a benchmark weighs what they cost).
void KeepRenderBands(bool keep);

// A run's memory does not grow with its length: with a sink, each span of
// the timeline is handed to it as it is mixed (interleaved frames) and the
// render keeps only its last seconds and its levels; null keeps all of it
// again. Stays until changed.
typedef void (*RenderSink)(const int16_t* samples, uint32_t frames, void* context);
void StreamRender(RenderSink sink, void* context);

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
