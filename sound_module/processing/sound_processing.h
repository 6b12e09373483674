// Per-tick sound processing: each sound's command and continuous variables,
// then the global command variable.
#pragma once

void ProcessSounds();
