// The module's start and stop routines and its SimConnect connection: what
// is set up when the connection opens, and the dispatch of its messages.
#pragma once

#include <windows.h>

#include "../host_sdk/simconnect_api.h"

void __stdcall SystemWatchInit();
void __stdcall SystemWatchDeinit();
void CALLBACK SystemWatchDispatch(SIMCONNECT_RECV* message, DWORD sizeBytes, void* context);
void MapAutoStart();
void SubscribeBattery();
void OnBatteryData(const SIMCONNECT_RECV* message, DWORD sizeBytes);
