// The render's timeline: the registered voices, the output so far (all of it,
// or the last seconds of it for a run that streams), its levels, its format
// and what mixing has cost.
#include "sound_render.h"

#include <math.h>       // llround
#include <xmmintrin.h>  // the clip's minimum, maximum and rounding

#include <algorithm>

#include "../gauge_host/panel_host.h"  // WallClockMs
#include "render_levels.h"
#include "resampler.h"     // RESAMPLE_MIN_OUTPUT_RATE_HZ

namespace panelhost {

namespace {

static_assert(static_cast<int>(RENDER_MIN_RATE_HZ) >= static_cast<int>(RESAMPLE_MIN_OUTPUT_RATE_HZ), "the resampler's taps hold the lowest output rate");

enum {
    SPAN_FRAMES = 4096,  // mixed at a time into a scratch block of floats
    TAIL_SECONDS = 2,    // kept of a streamed timeline: more than a device's feed ever reaches back
};

struct RenderState {
    RenderFormat format;
    DWORD nextRateHz = RENDER_DEFAULT_RATE_HZ;
    std::vector<RenderVoice*> voices;
    std::vector<int16_t> output;
    int64_t outputFrom = 0;  // the frame of output[0]
    bool keepAll = true;
    RenderSink sink = nullptr;
    void* sinkContext = nullptr;
    SoundLevels levels;
    bool bands = true;  // the levels keep their octave bands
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
// rounding, the same in both widths). A 16-bit source at the output's rate
// comes out as it went in: read as v / 32768, written back times 32768.
int16_t Clipped(float value) {
    __m128 scaled = _mm_mul_ss(_mm_set_ss(value), _mm_set_ss(32768.0f));
    scaled = _mm_min_ss(_mm_max_ss(scaled, _mm_set_ss(-32768.0f)), _mm_set_ss(32767.0f));
    return static_cast<int16_t>(_mm_cvtss_si32(scaled));
}

// A streamed timeline keeps its last TAIL_SECONDS; what went before it is in the sink's hands.
void KeepTail() {
    RenderState& r = Render();
    if (r.keepAll) return;
    const size_t tail = static_cast<size_t>(TAIL_SECONDS) * r.format.rateHz * r.format.channels;
    if (r.output.size() < 2 * tail) return;
    size_t drop = r.output.size() - tail;
    r.output.erase(r.output.begin(), r.output.begin() + static_cast<long>(drop));
    r.outputFrom += static_cast<int64_t>(drop / r.format.channels);
}

void MixSpan(uint32_t count) {
    RenderState& r = Render();
    size_t values = static_cast<size_t>(count) * r.format.channels;
    KeepTail();
    size_t at = r.output.size();
    r.output.resize(at + values, 0);  // silence where nothing plays
    r.frames += count;
    bool any = false;
    for (RenderVoice* voice : r.voices) {
        if (!voice->playing) continue;
        if (!any) r.scratch.assign(values, 0.0f);
        any = true;
        uint32_t mixed = MixVoice(voice, r.scratch.data(), count, r.format.rateHz);
        r.cost.voiceFrames += mixed;
        if (!voice->playing) r.ends.push_back({voice->number, static_cast<double>(r.frames - count + mixed) / r.format.rateHz});
    }
    int16_t* out = &r.output[at];
    if (any) {
        r.cost.mixedFrames += count;
        for (size_t i = 0; i < values; ++i) out[i] = Clipped(r.scratch[i]);
    }
    AddLevels(&r.levels, out, count);
    if (r.sink) r.sink(out, count, r.sinkContext);
}

}  // namespace

void ResetRender() {
    RenderState& r = Render();
    r.output.clear();
    r.output.shrink_to_fit();
    r.outputFrom = 0;
    r.frames = 0;
    r.format.rateHz = r.nextRateHz;
    StartLevels(&r.levels, static_cast<int>(r.format.rateHz), r.format.channels, r.bands);
    r.cost = RenderCost();
    r.ends.clear();
}

bool SetRenderRate(DWORD rateHz) {
    if (rateHz < RENDER_MIN_RATE_HZ || rateHz > RENDER_MAX_RATE_HZ) return false;
    Render().nextRateHz = rateHz;
    return true;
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

const std::vector<RenderVoice*>& RenderVoices() { return Render().voices; }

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
int64_t RenderedSamplesFrom() { return Render().outputFrom; }
const SoundLevels& RenderedLevels() { return Render().levels; }

SoundLevels TakeRenderedLevels() {
    RenderState& r = Render();
    SoundLevels taken;
    std::swap(taken, r.levels);
    StartLevels(&r.levels, static_cast<int>(r.format.rateHz), r.format.channels, r.bands);
    return taken;
}

void KeepRenderBands(bool keep) { Render().bands = keep; }

void StreamRender(RenderSink sink, void* context) {
    RenderState& r = Render();
    r.sink = sink;
    r.sinkContext = context;
    r.keepAll = sink == nullptr;
}

std::vector<int16_t> TakeRenderedSamples() {
    std::vector<int16_t> taken;
    taken.swap(Render().output);
    Render().output.resize(taken.size(), 0);  // the timeline keeps its length; its samples went
    return taken;
}
const RenderCost& RenderCosts() { return Render().cost; }
const std::vector<VoiceEnd>& VoiceEnds() { return Render().ends; }

}  // namespace panelhost
