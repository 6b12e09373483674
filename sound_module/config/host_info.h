// Host information: the module's and the host program's paths, folders and
// version, and the system text for the last path look-up.
#pragma once

#include <stdint.h>

// The host program's file version, its four numbers (all 0 when it has none),
// as ReadHostInfo last read it.
extern uint16_t HostFileVersion[4];

void ReadHostInfo();
void RefreshFolders();     // ModuleFolder, HostFolder and the caption copy, as ReadHostInfo does
void RereadModulePath();   // the configuration load's refresh of ModulePath
void FreeHostVersionBlock();
void ClearHostTexts();
