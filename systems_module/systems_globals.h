// Module-wide values of the systems module and its SimConnect identifiers.
// Each value is defined in the file of its owner (named beside it); the
// others read it here.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "lookup_table.h"

enum { PATH_SIZE = 260 };  // bytes, terminator included

// SimConnect identifiers of this module.
enum : DWORD {
    AutoStartEvent = 0,       // client event
    AutoStartGroup = 0,       // notification group
    AutoStartInputGroup = 1,  // input group
    BatteryDefinition = 0,    // data definition
    BatteryRequest = 0,       // data request
};

// systems_entry.cpp
extern HINSTANCE ModuleInstance;

// systems_connection.cpp
extern char ModulePath[PATH_SIZE];  // the SimConnect client name
extern HANDLE simHandle;
extern int32_t lastResult;    // result of the last SimConnect call that keeps one
extern double batteryVolts;   // volts, as last received
extern bool batteryReceived;  // a battery data message has arrived since load

// systems_logic.cpp
extern bool setupDone;
extern LookupTable gmeterTable;
