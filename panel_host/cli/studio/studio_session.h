// `panelhost studio`: an aircraft's sounds shaped live. The module of this
// program's width flies the INI frame by frame in real time, on the same
// flight machinery as `panelhost run` (cli/flight/flight.h), the module's
// timer on the frames (`clock host`), and a page on 127.0.0.1 plays the
// render as it is made and sends the controls back, each one a step applied
// at the next frame. A take (studio_take.h) is one flight; a mark, an edit
// of the INI or a WAV file, or SimConnect switched starts the next one, the
// controls carried over as its first steps. Saved, a take is a scenario
// that `panelhost run` flies to the same samples as the take's session.wav.
#pragma once

#include <string>

namespace panelhost {

struct StudioOptions {
    std::string target;       // FOLDER or INI, as given; empty: the current folder
    int port = 0;             // 0: a free port the system picks
    bool noDevice = false;    // the render is not fed to a sound device
    std::string host;         // the simulator version the module sees; empty: this program's
    std::string rateText = "18";  // frames a second, as given
};

// Where a studio that goes on in a child (cli/host_relaunch.h) finds the
// event its parent sets on Ctrl-C: the handle's number, inherited.
extern const char* const STUDIO_END_EVENT_VARIABLE;

// The studio until Ctrl-C (or the page's "end"): 0 when it ended cleanly,
// 2 when it could not start (why on standard error).
int RunStudio(const StudioOptions& options);

// The INI a FOLDER or INI argument names, as a full path; empty (and why in
// `error`, listing them) when the folder holds none or several.
std::string StudioIni(const std::string& target, std::string* error);

}  // namespace panelhost
