// The module's start and stop routines, its teardown and the tick timer.
#pragma once

#include <windows.h>

#include "../../host_sdk/gauge_sdk.h"

void FSAPI ModuleInit();
void FSAPI ModuleDeinit();
void ResetModule();
void CALLBACK TickTimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD timeMs);

enum { TICK_INTERVAL_MS = 55 };
