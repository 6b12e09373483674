// SimConnect.dll bound at run time: the module's own folder first, then the
// system's normal search.
#pragma once

// Loads the library unless it is loaded, and looks its entry points up into
// SimConnectClient (host_sdk/simconnect_client.h). Without the library every
// SimConnect call fails as a failed call does.
void BindSimConnectLibrary();
