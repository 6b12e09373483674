// What the unanswering SimConnect.dll (unanswering_simconnect.cpp) leaves in
// the process that loaded it. Owns no state.
#pragma once

// Set to "1" in the process's environment each time the library is loaded.
#define UNANSWERING_LOADED_VARIABLE "KX4_UNANSWERING_SIMCONNECT_LOADED"
