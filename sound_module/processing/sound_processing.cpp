// Per-tick sound processing: each sound's command from its control variable,
// its continuous rate, pan and volume variables, then the global command
// variable. Works on the entry at currentIndex; owns no state of its own.
#include "sound_processing.h"

#include <stdio.h>  // snprintf

#include "../audio/error_reports.h"
#include "../audio/sound_buffer.h"
#include "../state/module_globals.h"
#include "flight_recording.h"
#include "sim_status.h"
#include "../state/sound_table.h"

enum GlobalCommand { StopAll = 1, MuteAll = 2, UnmuteAll = 3 };

enum { PRIMARY_DEVICE = 0, VOICE_DEVICE = 1 };

// The host's read of a variable, taken from the function table once a tick:
// the host writes the table before it first calls the module, never while
// the module runs, and a steady tick reads four variables of every sound.
static GET_NAMED_VARIABLE_VALUE_FN HostRead = nullptr;

// A sound's variable as ReadSoundSlot reads it, through HostRead; in a
// recorded flight the recording hears of it (compiled apart, so that a tick
// without one pays nothing for it).
template <bool Recorded>
static double ReadVariable(cSoundEntry& e, SoundSlot which) {
    int32_t& id = SlotId(e, which);
    if (id <= 0) ResolveSoundSlot(e, which);
    double value = HostRead != nullptr ? HostRead(id) : 0.0;
    if (Recorded) RecordSoundRead(e, which, value);
    return value;
}

static int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

static double VolumeForPanel(int volumeHundredthsDb) {
    return OldVolumeMode == 1 ? VolumeToPercent(volumeHundredthsDb) : static_cast<double>(volumeHundredthsDb);
}

// A volume from a panel variable, in the unit the mode says.
static int VolumeFromPanel(double value) {
    return OldVolumeMode == 1 ? PercentToVolume(value) : TruncateToInt(value);
}

// Whether VolumeFromPanel(value) gives `volumeHundredthsDb`, found by comparing alone (see
// TruncatesTo); false where it cannot tell, and the caller converts.
static bool GivesVolume(double value, const int32_t& volumeHundredthsDb) {
    if (OldVolumeMode != 1) return TruncatesTo(value, volumeHundredthsDb);
    if (volumeHundredthsDb > 0 || volumeHundredthsDb % 100 != 0) return false;  // no percentage gives it
    int percent = volumeHundredthsDb / 100 + 100;
    return percent == 100 ? value >= 100.0 : TruncatesTo(value, percent);
}

static void ShowWarning(const char* text) { MessageBoxA(nullptr, text, ModulePath, MB_ICONWARNING | MB_OK); }

// A load that left the entry failed (its volume could not be set) ends the
// command too: a failed sound stays silent until the panel resets it.
static bool EnsureLoaded(cSoundEntry& e, int device) {
    if (e.loaded == 0) LoadEntrySound(device);
    return e.loaded == 1 && e.failed == 0 && e.sound != nullptr;
}

// A failed operation marks the entry failed and releases its sound. The
// command then ends: its later steps would have no sound to work on.
static bool Reported(cSoundEntry& e, HRESULT result) {
    LastSoundResult = result;
    if (result == 0) return true;
    ReportSoundError();
    e.failed = 1;
    e.sound = ReleaseSound(e.sound);
    return false;
}

static void StartFailure(cSoundEntry& e, const char* format) {
    char text[MESSAGE_SIZE];
    snprintf(text, sizeof(text), format, DetailsOf(e).fileName);
    ShowWarning(text);
    e.failed = 1;
    WriteSoundSlot(e, CONTROL_SLOT, errorFlagValue);
    e.sound = ReleaseSound(e.sound);
}

static bool PublishStart(cSoundEntry& e) {
    if (!Reported(e, ReadSoundVolume(e.sound))) return false;
    ConfigVariables[VarVolumePlayed].Write(VolumeForPanel(LastReadVolume));
    if (!Reported(e, ReadSoundPan(e.sound))) return false;
    ConfigVariables[VarPanPlayed].Write(LastReadPan);
    LastSoundResult = GetSoundPlayState(e.sound);
    ConfigVariables[VarLoopPlayed].Write(LastSoundResult == PLAY_STATE_LOOPING ? 1 : 0);
    return true;
}

// Pan and volume for commands 7 and 8, from the values last fetched into
// PanVarIn and VolumeVarIn (not fetched again here).
static bool ApplyInputs(cSoundEntry& e, int command) {
    int panHundredthsDb = Clamp(TruncateToInt(ConfigVariables[VarPanIn].value), MIN_PAN, MAX_PAN);
    LastReadPan = panHundredthsDb;
    e.pan = panHundredthsDb;
    if (!Reported(e, SetSoundPan(e.sound, panHundredthsDb))) return false;

    int volumeHundredthsDb = Clamp(VolumeFromPanel(ConfigVariables[VarVolumeIn].value), MIN_VOLUME, MAX_VOLUME);
    if (OldVolumeMode == 0) LastReadVolume = volumeHundredthsDb;
    HRESULT result = SetSoundVolume(e.sound, volumeHundredthsDb);
    LastSoundResult = result;
    e.volume = volumeHundredthsDb;
    if (result == 0) return true;
    ReportSoundError();
    if (command == PlayLoopWithInputs) {
        char text[MESSAGE_SIZE];
        snprintf(text, sizeof(text), "PB8 - Set Volume Failed\n%s\nDX Error %d\n%s", DetailsOf(e).fileName,
                 static_cast<int>(result), SystemErrorText);
        ShowWarning(text);
    }
    e.failed = 1;
    e.sound = ReleaseSound(e.sound);
    return false;
}

// Commands 1, 2, 7 and 8: start once or looping, follow a running sound,
// notice one that has stopped.
static void RunPlay(cSoundEntry& e, int command) {
    bool looping = command == PlayLoop || command == PlayLoopWithInputs;
    bool withInputs = command == PlayOnceWithInputs || command == PlayLoopWithInputs;
    if (!EnsureLoaded(e, PRIMARY_DEVICE)) return;
    int playing = IsSoundPlaying(e.sound);
    LastSoundResult = playing;

    if (playing == 1) {
        if (e.started == 0) {
            e.started = 1;
            if (command == PlayLoopWithInputs && e.playMode == PLAY_LOOPED) WriteSoundSlot(e, CONTROL_SLOT, PlayLoop);
        } else if (e.playMode == PLAY_LOOPED && command != PlayLoop) {
            WriteSoundSlot(e, CONTROL_SLOT, PlayLoop);  // a loop goes on whatever one-shot command the panel wrote
        }
        return;
    }
    if (e.started == 1) {
        e.started = 0;
        e.playMode = PLAY_NONE;
        // A loop stopped from elsewhere starts again next tick while the variable stays 2.
        if (command != PlayLoop) WriteSoundSlot(e, CONTROL_SLOT, 0);
        return;
    }

    if (withInputs && !ApplyInputs(e, command)) return;
    int started = StartSound(e.sound, looping ? 1 : 0);
    LastSoundResult = started;
    if (!started) {
        static const char* const failures[] = {"", "Play Sound Failed\n%s", "PL - Play Sound Failed\n%s", "",
                                               "", "", "", "PB7 - Play Sound Failed\n%s",
                                               "PB8 - Play Sound Failed\n%s"};
        StartFailure(e, failures[command]);
        return;
    }
    e.started = 1;
    e.playMode = looping ? PLAY_LOOPED : PLAY_ONCE;
    if (!PublishStart(e)) return;
    if (command == PlayLoopWithInputs && LastSoundResult == PLAY_STATE_PLAYING) WriteSoundSlot(e, CONTROL_SLOT, PlayLoop);
}

static void RunApplyVolume(cSoundEntry& e) {
    if (!EnsureLoaded(e, PRIMARY_DEVICE)) return;
    int volumeHundredthsDb = Clamp(VolumeFromPanel(ConfigVariables[VarVolumeIn].Read()), MIN_VOLUME, MAX_VOLUME);
    if (FlightRecording) RecordSlotRead(ConfigVariables[VarVolumeIn]);
    if (OldVolumeMode == 0) LastReadVolume = volumeHundredthsDb;
    HRESULT result = SetSoundVolume(e.sound, volumeHundredthsDb);
    e.volume = volumeHundredthsDb;
    if (!Reported(e, result)) return;
    WriteSoundSlot(e, CONTROL_SLOT, e.playMode);
}

static void RunReadVolume(cSoundEntry& e) {
    if (!EnsureLoaded(e, PRIMARY_DEVICE)) return;
    if (!Reported(e, ReadSoundVolume(e.sound))) return;
    ConfigVariables[VarVolumeOut].Write(VolumeForPanel(LastReadVolume));
    WriteSoundSlot(e, CONTROL_SLOT, e.playMode);
}

static void RunApplyPan(cSoundEntry& e) {
    if (!EnsureLoaded(e, PRIMARY_DEVICE)) return;
    int panHundredthsDb = Clamp(TruncateToInt(ConfigVariables[VarPanIn].Read()), MIN_PAN, MAX_PAN);
    if (FlightRecording) RecordSlotRead(ConfigVariables[VarPanIn]);
    LastReadPan = panHundredthsDb;
    e.pan = panHundredthsDb;
    if (!Reported(e, SetSoundPan(e.sound, panHundredthsDb))) return;
    WriteSoundSlot(e, CONTROL_SLOT, e.playMode);
}

static void RunReadPan(cSoundEntry& e) {
    if (!EnsureLoaded(e, PRIMARY_DEVICE)) return;
    if (!Reported(e, ReadSoundPan(e.sound))) return;
    ConfigVariables[VarPanOut].Write(LastReadPan);
    WriteSoundSlot(e, CONTROL_SLOT, e.playMode);
}

static void RunReadLoopState(cSoundEntry& e) {
    if (e.loaded == 0) {
        WriteSoundSlot(e, CONTROL_SLOT, -1);
        return;
    }
    if (e.sound == nullptr) return;
    LastSoundResult = GetSoundPlayState(e.sound);
    ConfigVariables[VarLoopOut].Write(LastSoundResult == PLAY_STATE_LOOPING ? 1 : 0);
    WriteSoundSlot(e, CONTROL_SLOT, e.playMode);
}

static void RunReset(cSoundEntry& e) {
    if (IsSoundValid(e.sound)) e.sound = ReleaseSound(e.sound);
    e.loaded = 0;
    e.started = 0;
    e.failed = 0;
    e.pan = 0;
    e.volume = 0;
    WriteSoundSlot(e, CONTROL_SLOT, 0);
}

static void RunPreload(cSoundEntry& e, int device) {
    if (e.loaded == 0) LoadEntrySound(device);
    if (!IsSoundValid(e.sound)) return;
    e.started = 0;
    e.failed = 0;
    WriteSoundSlot(e, CONTROL_SLOT, 0);
}

static void RunCommand(cSoundEntry& e, int command) {
    switch (command) {
        case Stop:
            // At rest nothing is written: the sound's cache line stays clean.
            if (e.loaded != 1) return;
            if (e.sound != nullptr && !SoundAtRest(e.sound)) StopSound(e.sound);
            if (e.started != 0 || e.playMode != PLAY_NONE) {
                e.started = 0;
                e.playMode = PLAY_NONE;
            }
            return;
        case PlayOnce:
        case PlayLoop:
        case PlayOnceWithInputs:
        case PlayLoopWithInputs: RunPlay(e, command); return;
        case ApplyVolume: RunApplyVolume(e); return;
        case ReadVolume: RunReadVolume(e); return;
        case ApplyPan: RunApplyPan(e); return;
        case ReadPan: RunReadPan(e); return;
        case ReadLoopState: RunReadLoopState(e); return;
        case Reset: RunReset(e); return;
        case PreloadOnVoiceDevice: RunPreload(e, VOICE_DEVICE); return;
        case Preload: RunPreload(e, PRIMARY_DEVICE); return;
        default: return;
    }
}

// The audio layer is called only when a value, truncated, differs from the
// one last applied, so steady variables cost one variable read each (and a
// comparison: see TruncatesTo).
template <bool Recorded>
static void FollowContinuous(cSoundEntry& e) {
    // Neither changes under the calls below; kept at hand, not read again after each.
    cSoundBuffer* const sound = e.sound;
    const uint8_t variables = e.variables;
    if (variables & HAS_FREQUENCY_VAR) {
        double value = ReadVariable<Recorded>(e, FREQUENCY_SLOT);
        if (sound != nullptr && !TruncatesTo(value, e.frequency)) {
            e.frequency = TruncateToInt(value);
            SetSoundFrequency(sound, static_cast<uint32_t>(e.frequency));
        }
    }
    if (variables & HAS_PAN_VAR) {
        double value = ReadVariable<Recorded>(e, PAN_SLOT);
        if (sound != nullptr && !TruncatesTo(value, e.pan)) {
            e.pan = TruncateToInt(value);
            SetSoundPan(sound, e.pan);
        }
    }
    if ((variables & HAS_VOLUME_VAR) && SoundOn != 0 && SimPaused == 0) {
        double value = ReadVariable<Recorded>(e, VOLUME_SLOT);
        if (sound != nullptr && !GivesVolume(value, e.volume)) {
            int volumeHundredthsDb = VolumeFromPanel(value);
            if (volumeHundredthsDb != e.volume) {
                e.volume = volumeHundredthsDb;
                SetSoundVolume(sound, volumeHundredthsDb);
            }
        }
    }
}

template <bool Recorded>
static void ProcessEntry(cSoundEntry& e) {
    double value = ReadVariable<Recorded>(e, CONTROL_SLOT);
    int command = TruncatesTo(value, e.action) ? e.action : TruncateToInt(value);
    LastSoundResult = 0;
    if (e.action != command) e.action = command;
    if (e.failed == 1 && command != Reset) {
        WriteSoundSlot(e, CONTROL_SLOT, errorFlagValue);
        return;
    }
    if (command >= Stop && command <= Preload) RunCommand(e, command);
    FollowContinuous<Recorded>(e);
}

static void StopAllSounds() {
    for (int i = 0; i < SoundCount; ++i) {
        cSoundEntry& e = SoundTable[i];
        if (e.sound != nullptr && IsSoundValid(e.sound)) {
            StopSound(e.sound);
            e.started = 0;
            WriteSoundSlot(e, CONTROL_SLOT, 0);
        } else {
            e.sound = nullptr;
            e.loaded = 0;
        }
    }
}

// Each of its reads, in a recorded flight, heard by the recording.
static double ReadGlobalCommand(cSoundEntry& global) {
    double value = ReadSoundSlot(global, CONTROL_SLOT);
    if (FlightRecording) RecordSoundRead(global, CONTROL_SLOT, value);
    return value;
}

static void ProcessGlobalCommand() {
    cSoundEntry& global = SoundTable[SoundCount];
    if (ReadGlobalCommand(global) == StopAll) {
        StopAllSounds();
        WriteSoundSlot(global, CONTROL_SLOT, 0);
        return;
    }
    if (ReadGlobalCommand(global) == MuteAll) {
        SilenceOutput();
        WriteSoundSlot(global, CONTROL_SLOT, 0);
        UserMuted = 1;
        SlotUserMutedSounds.Write(1);
        return;
    }
    if (ReadGlobalCommand(global) == UnmuteAll) {
        RestoreOutput();
        WriteSoundSlot(global, CONTROL_SLOT, 0);
        UserMuted = 0;
        SlotUserMutedSounds.Write(0);
    }
}

void ProcessSounds() {
    HostRead = PanelsCall<GET_NAMED_VARIABLE_VALUE_FN>(PANELS_GET_NAMED_VARIABLE_VALUE);
    if (FlightRecording) {
        for (currentIndex = 0; currentIndex < SoundCount; ++currentIndex) ProcessEntry<true>(SoundTable[currentIndex]);
    } else {
        for (currentIndex = 0; currentIndex < SoundCount; ++currentIndex) ProcessEntry<false>(SoundTable[currentIndex]);
    }
    ProcessGlobalCommand();
}
