// Module-wide values of the sound module. Each is defined in the file of the
// subsystem that owns it (named beside it); lower layers read them here
// instead of calling up into the files that own them.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "lvar_slot.h"

enum { TEXT_SIZE = 260, MESSAGE_SIZE = 512 };  // bytes, terminator included

enum EngineStates { NotStarted = 0, Running = 1, Disabled = 2 };

// sound_tick.cpp / lifecycle.cpp
extern HINSTANCE ModuleInstance;     // recorded at process attach
extern UINT_PTR TickTimerId;         // 0: no timer runs
extern int StartupNoticeShown;       // never reset while the library stays loaded
extern int EngineState;              // EngineStates
extern int ConfigLocated;

// simconnect_link.cpp
extern int SimConnectReady;
extern int KeyHandlerRegistered;

// host_info.cpp
extern char ModulePath[TEXT_SIZE];
extern char ModulePathCaption[TEXT_SIZE];  // second copy: caption of device error boxes
extern char ModuleFolder[TEXT_SIZE];
extern char HostProgramPath[TEXT_SIZE];
extern char HostFolder[TEXT_SIZE];
extern char SystemErrorText[TEXT_SIZE];
extern uint16_t HostMajorVersion;
extern int HostInfoStale;

// sim_status.cpp
extern int32_t SoundOn;
extern uint32_t SimPaused;
extern int SilenceWanted;
extern int OutputMuted;  // -1 undecided, 0 audible, 1 silenced by the module
extern int UserMuted;
extern int LegacyHost;
extern double PreviousSimTime;

// status_slots.cpp: the status variables
extern LVarSlot SlotFSSimIsPaused;
extern LVarSlot SlotFSSoundIsOn;
extern LVarSlot SlotOldVolumeControl;
extern LVarSlot SlotSoundIsMuted;
extern LVarSlot SlotUserMutedSounds;
extern LVarSlot SlotVoiceAvailable;
extern LVarSlot SlotViewSystemStatus;
extern LVarSlot SlotViewSystemMessages;
extern LVarSlot SlotSimConnected;
extern LVarSlot SlotFSVersionMajor;
extern LVarSlot SlotFSVersionMinor;
extern LVarSlot SlotFSVersionBuild;
extern LVarSlot SlotTimeOfDay;
extern LVarSlot SlotFSSoundStatus;

// config_loader.cpp
extern int ParametersTaken;
extern int SoundCount;  // 100 until the first load
extern int errorFlagValue;
extern int OldVolumeMode;
extern int LastSoundResult;
extern char ConfigPath[TEXT_SIZE];
extern int LiveReload;  // "LiveReload": non-zero watches the files and loads an edit again in flight
extern char RecordFlightPath[TEXT_SIZE];  // "RecordFlight" as a path; empty: no flight is recorded
extern int ConfigLoadCount;               // loads of the configuration since the library was loaded

// live_reload.cpp
extern int ConfigReloadInFlight;  // 1 while an edit is loaded: the panel's commands stay in place

// sound_buffer.cpp
extern int32_t LastReadVolume;
extern int32_t LastReadPan;
