// The render's timeline: the registered voices, the output so far and its
// format, and what mixing has cost.
#include "sound_render.h"

#include <math.h>       // llround
#include <xmmintrin.h>  // the clip's minimum, maximum and rounding

#include <algorithm>

#include "../gauge_host/panel_host.h"  // WallClockMs

namespace panelhost {

namespace {

enum { SPAN_FRAMES = 4096 };  // mixed at a time into a scratch block of floats

struct RenderState {
    RenderFormat format;
    std::vector<RenderVoice*> voices;
    std::vector<int16_t> output;
    int64_t frames = 0;
    RenderCost cost;
    std::vector<float> scratch;
    std::vector<VoiceEnd> ends;
};

RenderState& Render() {
    static RenderState state;
    return state;
}

// Full scale and beyond clips; within it, rounded to the nearest step (SSE's
// rounding, the same in both widths).
int16_t Clipped(float value) {
    __m128 scaled = _mm_mul_ss(_mm_set_ss(value), _mm_set_ss(32767.0f));
    scaled = _mm_min_ss(_mm_max_ss(scaled, _mm_set_ss(-32767.0f)), _mm_set_ss(32767.0f));
    return static_cast<int16_t>(_mm_cvtss_si32(scaled));
}

void MixSpan(uint32_t count) {
    RenderState& r = Render();
    size_t values = static_cast<size_t>(count) * r.format.channels;
    size_t at = r.output.size();
    r.output.resize(at + values, 0);  // silence where nothing plays
    r.frames += count;
    bool any = false;
    for (RenderVoice* voice : r.voices) {
        if (!voice->playing) continue;
        if (!any) r.scratch.assign(values, 0.0f);
        any = true;
        uint32_t mixed = MixVoice(voice, r.scratch.data(), r.format.channels, count, r.format.rateHz);
        r.cost.voiceFrames += mixed;
        if (!voice->playing) r.ends.push_back({voice->number, static_cast<double>(r.frames - count + mixed) / r.format.rateHz});
    }
    if (!any) return;
    r.cost.mixedFrames += count;
    int16_t* out = &r.output[at];
    for (size_t i = 0; i < values; ++i) out[i] = Clipped(r.scratch[i]);
}

}  // namespace

void ResetRender() {
    RenderState& r = Render();
    r.output.clear();
    r.output.shrink_to_fit();
    r.frames = 0;
    r.cost = RenderCost();
    r.ends.clear();
}

void SetRenderFormat(const WAVEFORMATEX& format) {
    RenderState& r = Render();
    if (r.cost.voiceFrames > 0 || format.nSamplesPerSec == 0 || format.nChannels == 0) return;
    // Nothing has sounded yet: the silence so far is made again at the new format.
    double seconds = static_cast<double>(r.frames) / r.format.rateHz;
    r.format.rateHz = format.nSamplesPerSec;
    r.format.channels = format.nChannels == 1 ? 1 : 2;
    r.frames = llround(seconds * r.format.rateHz);
    r.output.assign(static_cast<size_t>(r.frames) * r.format.channels, 0);
}

RenderFormat CurrentRenderFormat() { return Render().format; }

WAVEFORMATEX RenderWaveFormat() {
    RenderFormat render = Render().format;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(render.channels);
    format.nSamplesPerSec = render.rateHz;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(2 * render.channels);
    format.nAvgBytesPerSec = render.rateHz * format.nBlockAlign;
    return format;
}

void AddVoice(RenderVoice* voice) { Render().voices.push_back(voice); }

void RemoveVoice(RenderVoice* voice) {
    std::vector<RenderVoice*>& voices = Render().voices;
    voices.erase(std::remove(voices.begin(), voices.end(), voice), voices.end());
}

void RenderTo(double seconds) {
    RenderState& r = Render();
    int64_t target = llround(seconds * r.format.rateHz);
    if (target <= r.frames) return;
    double startMs = WallClockMs();
    while (r.frames < target) MixSpan(static_cast<uint32_t>(std::min<int64_t>(SPAN_FRAMES, target - r.frames)));
    r.cost.mixMs += WallClockMs() - startMs;
}

double RenderedSeconds() { return static_cast<double>(Render().frames) / Render().format.rateHz; }
int64_t RenderedFrames() { return Render().frames; }
const std::vector<int16_t>& RenderedSamples() { return Render().output; }

std::vector<int16_t> TakeRenderedSamples() {
    std::vector<int16_t> taken;
    taken.swap(Render().output);
    Render().output.resize(taken.size(), 0);  // the timeline keeps its length; its samples went
    return taken;
}
const RenderCost& RenderCosts() { return Render().cost; }
const std::vector<VoiceEnd>& VoiceEnds() { return Render().ends; }

}  // namespace panelhost
