// A stand-in for the legacy simulator's own GLOBAL.DLL: its exported
// "Linkage" begins a block of the host's global data, in which the host
// keeps the time of day and the sound switch at fixed places. Tests load it
// into the process and write those places directly.
#include <stdint.h>

enum { GLOBAL_DATA_SIZE = 0x2000 };  // bytes, past both fixed places

extern "C" {
__declspec(dllexport) uint8_t Linkage[GLOBAL_DATA_SIZE] = {};
}
