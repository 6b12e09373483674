// One WAV file as `panelhost check` sees it: opened with the sound module's
// own reader and judged by DirectSound's rules, the ones a run plays by; and
// this machine's DirectSound asked to make the buffer the module would make.
#pragma once

#include <windows.h>
#include <dsound.h>

#include <string>

namespace panelhost {

struct WaveCheck {
    std::string listing;    // "format 1, 1 channel, 22050 Hz, 16 bits, 0.10 s"; empty: not opened
    std::string error;      // why the module cannot play it, and what to do; empty: it can
    std::string warning;    // what an older DirectSound may refuse
    bool playable = false;  // DirectSound takes its format and size: a device can be asked
};

// The file at `path`, from the file alone.
WaveCheck CheckWave(const std::string& path);

// This machine's DirectSound, opened through the host's DirectSound (which
// passes every call on to it and can be told to fail one).
class CheckDevice {
public:
    ~CheckDevice() { Close(); }
    bool Open(std::string* why);  // false, and why, when there is no device
    // The secondary buffer the module makes for a playable file, made and
    // let go: DS_OK when this device takes it.
    HRESULT TryBuffer(const std::string& path);
    void Close();

private:
    IDirectSound* device_ = nullptr;
};

}  // namespace panelhost
