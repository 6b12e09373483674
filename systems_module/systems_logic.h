// The aircraft systems the module keeps in step: the one-time setup, the
// battery top-up and the G-meter of every update, the auto-start preparation.
#pragma once

#include <windows.h>

void SetupOnce();
void TopUpBattery();
void UpdateGMeter();
void OnAutoStart(DWORD data);
