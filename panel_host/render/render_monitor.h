// Hearing a rendered run: where a sound device exists, the render is fed, as
// it is made, into one streaming buffer of the real DirectSound, a little
// ahead of what the device plays. Only the ear depends on it: what the
// module sees and what a run judges come from the render alone.
// State: the device, its streaming buffer and how far the render was fed.
#pragma once

#include <string>

namespace panelhost {

// Opens the system's default device for the render's format (as it stands:
// call after the module has set its primary format, or at the first feed);
// false, and in `why` what is missing, when there is no device to hear it on.
bool OpenMonitor(std::string* why);
bool MonitorOpen();
// Writes what the render made since the last feed. A feed that falls behind
// the device (the machine was busy) skips ahead: the ear loses a moment,
// the render nothing.
void FeedMonitor();
void CloseMonitor();

}  // namespace panelhost
