// The module preloading every sound of a file, in a fresh host with its
// DirectSound rendered. Holds no state; the host's records are reset before
// and its DirectSound left over a device again after.
#include "module_preload.h"

#include <string.h>  // _stricmp

#include "../../directsound/fake_dsound.h"  // UseFakeDirectSound
#include "../../gauge_host/panel_host.h"
#include "../../render/sound_render.h"      // ResetRender
#include "../../simconnect/simconnect_server.h"  // the module binds panelhost's SimConnect
#include "../module_file.h"                      // PathRefusal
#include "../text_encoding.h"                    // AnsiPath, FromAnsi, ToAnsi

namespace panelhost {

namespace {

enum { PRELOAD_COMMAND = 12 };  // a control value: load the sound, play nothing

std::vector<std::string> BoxesSince(size_t first) {
    std::vector<std::string> texts;
    for (size_t b = first; b < MessageBoxes().size(); ++b) texts.push_back(FromAnsi(MessageBoxes()[b].text));
    return texts;
}

// Whether one of the host's buffers was made for the file: the module shares
// one buffer among the sounds of a file.
bool BufferMadeFor(const std::string& file) {
    for (const std::string& made : DsBufferFiles()) {
        if (_stricmp(made.c_str(), file.c_str()) == 0) return true;
    }
    return false;
}

PreloadSound PreloadOne(GaugeModule* module, const TakenSound& s) {
    PreloadSound sound;
    sound.asked = !s.control.empty();
    if (!sound.asked) return sound;
    size_t boxesBefore = MessageBoxes().size();
    std::string control;  // the host keeps the module's names as it gave them, in the ANSI code page
    if (!ToAnsi(s.control, &control)) control = s.control;
    SetVar(control, PRELOAD_COMMAND);
    module->Frame();
    sound.boxes = BoxesSince(boxesBefore);
    sound.loaded = sound.boxes.empty() && BufferMadeFor(s.file);
    return sound;
}

void LeaveRendered() {
    SetDsPlayback(DsPlayback::Device);
    ResetFakeDirectSound();
    ResetRender();
}

}  // namespace

Preload PreloadSounds(const std::string& modulePath, const std::string& ini, const std::vector<TakenSound>& sounds) {
    Preload preload;
    ResetHost();
    simconnect::Reset();
    ResetFakeDirectSound();
    ResetRender();
    GaugeModule module;
    // The module's paths in the ANSI code page, as a simulator gives them (the file's short name past it).
    std::string ansiModule, ansiIni;
    if (!AnsiPath(modulePath, &ansiModule) || !AnsiPath(ini, &ansiIni)) {
        preload.error = PathRefusal(ansiModule.empty() ? modulePath : ini);
        return preload;
    }
    if (!module.Load(ansiModule, TimerMode::HostClock)) {
        preload.error = FromAnsi(module.LoadError());
        preload.loadCode = module.LoadErrorCode();
        return preload;
    }
    // As in a run: the module binds panelhost's SimConnect, never one installed.
    simconnect::ServeStandIn(module.Handle());
    UseFakeDirectSound(module.Handle(), DsPlayback::Render);
    module.SetParameters(ansiIni.c_str());
    module.Start();
    if (!module.Install()) {
        preload.error = module.LoadError();
        module.Stop();
        LeaveRendered();
        return preload;
    }
    module.Frame();  // reads the file
    module.Frame();  // brings the devices up
    preload.moduleBoxes = BoxesSince(0);
    for (const TakenSound& s : sounds) {
        preload.sounds.push_back(PreloadOne(&module, s));
        preload.loadedCount += preload.sounds.back().loaded ? 1 : 0;
    }
    module.Stop();
    module.Unload();
    LeaveRendered();
    return preload;
}

}  // namespace panelhost
