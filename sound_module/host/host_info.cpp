// Host information: paths, folders and the host program's version.
// (Placeholder until the host-information work lands: paths only.)
#include "host_info.h"

#include <string.h>

#include "module_globals.h"

char ModulePath[TEXT_SIZE] = "";
char ModulePathCaption[TEXT_SIZE] = "";
char ModuleFolder[TEXT_SIZE] = "";
char HostProgramPath[TEXT_SIZE] = "";
char HostFolder[TEXT_SIZE] = "";
char SystemErrorText[TEXT_SIZE] = "";
uint16_t HostMajorVersion = 0;
int HostInfoStale = 1;

void ReadHostInfo() {
    GetModuleFileNameA(ModuleInstance, ModulePath, TEXT_SIZE);
    HostInfoStale = 0;
}
void RefreshFolders() {}
void RereadModulePath() {}
void FreeHostVersionBlock() {}
void ClearHostTexts() { ModulePath[0] = 0; }
