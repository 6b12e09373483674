// The render fed to a real device: one looping secondary buffer of a second,
// written a lead ahead of its play cursor. State: the device, the buffer, the
// write offset and the render frames already fed.
#include "render_monitor.h"

#include <windows.h>
#include <dsound.h>

#include <stdio.h>   // snprintf
#include <string.h>  // memcpy, memset

#include <algorithm>

#include "../gauge_host/panel_host.h"  // EnsureMainWindow
#include "real_directsound.h"          // CreateRealDirectSound
#include "sound_render.h"

namespace panelhost {

namespace {

enum {
    STREAM_MS = 1000,  // the streaming buffer's length
    LEAD_MS = 150,     // how far ahead of the play cursor the render is written
};

struct Monitor {
    IDirectSound* device = nullptr;
    IDirectSoundBuffer* stream = nullptr;
    RenderFormat format;
    DWORD sizeBytes = 0;
    DWORD blockAlign = 0;
    DWORD writeAt = 0;    // bytes into the stream where the next samples go
    int64_t fedFrames = 0;
};

Monitor& State() {
    static Monitor monitor;
    return monitor;
}

std::string Failed(const char* what, HRESULT code) {
    char text[96];
    snprintf(text, sizeof(text), "%s 0x%lX", what, static_cast<unsigned long>(code));
    CloseMonitor();
    return text;
}

// Copies `bytes` into the stream at `at`, across its end when it wraps.
void Write(const BYTE* from, DWORD at, DWORD bytes) {
    Monitor& m = State();
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    if (FAILED(m.stream->Lock(at, bytes, &first, &firstBytes, &second, &secondBytes, 0))) return;
    if (from) {
        memcpy(first, from, firstBytes);
        if (second) memcpy(second, from + firstBytes, secondBytes);
    } else {
        memset(first, 0, firstBytes);
        if (second) memset(second, 0, secondBytes);
    }
    m.stream->Unlock(first, firstBytes, second, secondBytes);
}

DWORD LeadBytes() {
    const Monitor& m = State();
    return m.format.rateHz * LEAD_MS / 1000 * m.blockAlign;
}

}  // namespace

bool OpenMonitor(std::string* why) {
    Monitor& m = State();
    if (m.stream != nullptr) return true;
    HRESULT code = CreateRealDirectSound(nullptr, &m.device);
    if (FAILED(code)) {
        m.device = nullptr;
        *why = Failed("DirectSoundCreate", code);
        return false;
    }
    code = m.device->SetCooperativeLevel(EnsureMainWindow(), DSSCL_PRIORITY);
    if (FAILED(code)) return *why = Failed("SetCooperativeLevel", code), false;
    m.format = CurrentRenderFormat();
    WAVEFORMATEX format = RenderWaveFormat();
    DSBUFFERDESC primary = {sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, GUID()};
    IDirectSoundBuffer* primaryBuffer = nullptr;
    if (SUCCEEDED(m.device->CreateSoundBuffer(&primary, &primaryBuffer, nullptr))) {
        primaryBuffer->SetFormat(&format);  // the device mixes at the render's rate where it can
        primaryBuffer->Release();
    }
    m.blockAlign = format.nBlockAlign;
    m.sizeBytes = m.format.rateHz * STREAM_MS / 1000 * m.blockAlign;
    DSBUFFERDESC stream = {sizeof(DSBUFFERDESC), DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS, m.sizeBytes, 0,
                           &format, GUID()};
    code = m.device->CreateSoundBuffer(&stream, &m.stream, nullptr);
    if (FAILED(code)) return *why = Failed("CreateSoundBuffer", code), false;
    Write(nullptr, 0, m.sizeBytes);
    m.writeAt = LeadBytes();
    m.fedFrames = RenderedFrames();
    code = m.stream->Play(0, 0, DSBPLAY_LOOPING);
    if (FAILED(code)) return *why = Failed("Play", code), false;
    return true;
}

bool MonitorOpen() { return State().stream != nullptr; }

void FeedMonitor() {
    Monitor& m = State();
    if (m.stream == nullptr) return;
    int64_t rendered = RenderedFrames();
    if (rendered < m.fedFrames) m.fedFrames = 0;  // a new timeline began
    DWORD play = 0, write = 0;
    if (FAILED(m.stream->GetCurrentPosition(&play, &write))) return;
    // How far our writing is ahead of the play cursor; behind it, the device
    // has caught up with the feed: start again a lead ahead.
    DWORD ahead = (m.writeAt + m.sizeBytes - play) % m.sizeBytes;
    if (ahead > m.sizeBytes - 2 * LeadBytes()) {
        m.writeAt = (play + LeadBytes()) % m.sizeBytes;
        ahead = LeadBytes();
    }
    const std::vector<int16_t>& samples = RenderedSamples();
    int64_t frames = rendered - m.fedFrames;
    // Never over what the device has still to play; the newest samples win.
    DWORD room = m.sizeBytes - ahead - LeadBytes();
    DWORD bytes = static_cast<DWORD>(std::min<int64_t>(frames * m.blockAlign, room));
    if (bytes == 0) return;
    // The render keeps at least its last seconds: a feed reaches back less than the stream's one.
    int64_t kept = rendered - RenderedSamplesFrom();
    if (static_cast<int64_t>(bytes) > kept * m.blockAlign) bytes = static_cast<DWORD>(kept * m.blockAlign);
    if (bytes == 0) return;
    const BYTE* from = reinterpret_cast<const BYTE*>(samples.data()) + (kept * m.blockAlign - bytes);
    Write(from, m.writeAt, bytes);
    // Silence after it, so that a pause in the feed is not heard as the last second again.
    Write(nullptr, (m.writeAt + bytes) % m.sizeBytes, LeadBytes());
    m.writeAt = (m.writeAt + bytes) % m.sizeBytes;
    m.fedFrames = rendered;
}

void CloseMonitor() {
    Monitor& m = State();
    if (m.stream) {
        m.stream->Stop();
        m.stream->Release();
    }
    if (m.device) m.device->Release();
    m = Monitor();
}

}  // namespace panelhost
