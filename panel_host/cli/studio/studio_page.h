// The studio's page: studio.html, built into the program as text (no file
// from the network, no build step of its own). Holds no state.
#pragma once

namespace panelhost {

extern const char STUDIO_PAGE[];  // made into studio_page_text.cpp by the build

}  // namespace panelhost
