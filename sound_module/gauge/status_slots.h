// Naming and looking up the status slots, as the gauge services and the
// module's teardown do it.
#pragma once

void LookUpStatusSlots();  // under the names they hold
void RenameStatusSlots();  // the six slots the gauge's initialisation names
