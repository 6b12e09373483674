// Live reload: the configuration file and each WAV file it names, checked a
// share a tick, and the reloads an edit calls for. State: the watched files'
// stamps, each sound's file and command to give back, ConfigReloadInFlight.
#include "live_reload.h"

#include <stdint.h>
#include <stdlib.h>  // calloc, free
#include <string.h>  // strcmp

#include "../audio/error_reports.h"
#include "../audio/sound_buffer.h"
#include "../audio/sound_reload.h"
#include "../state/module_globals.h"
#include "../state/sound_table.h"
#include "config_loader.h"

// [SECTION] State
// [SECTION] Stamps
// [SECTION] The watched files
// [SECTION] Loading an edit
// [SECTION] Entry points

// [SECTION] State --------------------------------------------------------------

enum {
    // Ticks in one round of checks. The simulator updates a gauge 18 times a
    // second, as the 55 ms timer ticks before the first update: every file is
    // checked about once a second, and each tick checks an equal share.
    ROUND_TICKS = 18,
};

struct FileStamp {
    FILETIME written;
    uint64_t sizeBytes;
    int present;
};

struct WatchedFile {
    const char* path;  // ConfigPath, or the file name of the first sound naming it
    FileStamp taken;   // as the module last took the file in
    FileStamp seen;    // at the last check
};

struct WatchedSound {
    int file;           // index into WatchedFiles
    int resumeCommand;  // given back when the sound is mended: a loop a broken file stopped loops again
};

int ConfigReloadInFlight = 0;

static WatchedFile* WatchedFiles = nullptr;  // [0] the configuration file
static int WatchedFileCount = 0;
static WatchedSound* WatchedSounds = nullptr;  // one a sound of the table
static int RoundTick = 0;                      // 0 .. ROUND_TICKS - 1
static int FirstTickUnseen = 0;                // 1 from a load until its first tick has been looked at

// [SECTION] Stamps -------------------------------------------------------------

static FileStamp StampOf(const char* path) {
    FileStamp stamp = {};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return stamp;
    stamp.written = data.ftLastWriteTime;
    stamp.sizeBytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.present = 1;
    return stamp;
}

static bool SameStamp(const FileStamp& a, const FileStamp& b) {
    return a.present == b.present && a.sizeBytes == b.sizeBytes &&
           a.written.dwLowDateTime == b.written.dwLowDateTime && a.written.dwHighDateTime == b.written.dwHighDateTime;
}

// [SECTION] The watched files -----------------------------------------------------

struct NameSlot {
    int file;  // watched file + 1; 0: free
    uint32_t hash;
};

// The name in one letter case: the sound registry takes names that differ
// only in case for one file, and so one buffer.
static uint32_t FoldedName(const char* name, char* folded) {
    lstrcpynA(folded, name, TEXT_SIZE);
    CharUpperBuffA(folded, static_cast<DWORD>(strlen(folded)));
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char* c = folded; *c != 0; ++c) hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    return hash;
}

// The watched file of that name, added when it is new. The slots are a power
// of two in number, mask one less.
static int FileIndexOf(const char* name, NameSlot* slots, uint32_t mask) {
    char folded[TEXT_SIZE];
    char other[TEXT_SIZE];
    uint32_t hash = FoldedName(name, folded);
    for (uint32_t at = hash & mask;; at = (at + 1) & mask) {
        if (slots[at].file == 0) {
            int index = WatchedFileCount++;
            WatchedFiles[index].path = name;
            slots[at].file = index + 1;
            slots[at].hash = hash;
            return index;
        }
        int index = slots[at].file - 1;
        if (slots[at].hash != hash) continue;
        FoldedName(WatchedFiles[index].path, other);
        if (strcmp(folded, other) == 0) return index;
    }
}

// Each sound's file, each file once. Without the memory for the list nothing
// is watched, and the module goes on as with live reload off.
static bool ListFiles() {
    int sounds = SoundCount > 0 ? SoundCount : 1;
    uint32_t slotCount = 2;
    while (slotCount < 2u * static_cast<uint32_t>(sounds)) slotCount *= 2;
    WatchedFiles = static_cast<WatchedFile*>(calloc(static_cast<size_t>(SoundCount) + 1, sizeof(WatchedFile)));
    WatchedSounds = static_cast<WatchedSound*>(calloc(static_cast<size_t>(sounds), sizeof(WatchedSound)));
    NameSlot* slots = static_cast<NameSlot*>(calloc(slotCount, sizeof(NameSlot)));
    if (WatchedFiles == nullptr || WatchedSounds == nullptr || slots == nullptr) {
        free(slots);
        return false;
    }
    WatchedFiles[0].path = ConfigPath;
    WatchedFileCount = 1;
    for (int i = 0; i < SoundCount; ++i) WatchedSounds[i].file = FileIndexOf(SoundDetails[i].fileName, slots, slotCount - 1);
    free(slots);
    return true;
}

// [SECTION] Loading an edit ----------------------------------------------------------

// The loops whose file did not load at the first tick after a load (an INI
// edit that names a missing file, say): their command is known now, and is
// given back when the file is mended, as to a loop a broken WAV edit stopped.
static void NoteFailedLoops() {
    for (int i = 0; i < SoundCount; ++i) {
        const cSoundEntry& e = SoundTable[i];
        if (e.failed == 1 && (e.action == PlayLoop || e.action == PlayLoopWithInputs)) {
            WatchedSounds[i].resumeCommand = PlayLoop;
        }
    }
}

// A failed sound's control variable shows the error flag, which is the
// module's word, not the panel's: before the table goes each gets the loop
// command a broken file stopped back, or 0, so that the new table finds what
// the panel had asked for, or the sound at rest.
static void GiveBackCommands() {
    for (int i = 0; i < SoundCount; ++i) {
        cSoundEntry& e = SoundTable[i];
        if (e.failed == 1) WriteSoundSlot(e, CONTROL_SLOT, WatchedSounds[i].resumeCommand);
    }
}

// As a panel reload, but the devices, SimConnect and the status slots stay:
// the sounds stop and go with the table, the file is read again, and from
// the next tick each sound follows its control variable (a loop or a
// one-shot still playing starts again, with what the edit gave it).
static void ReloadConfig() {
    GiveBackCommands();
    ForgetWatchedFiles();  // its names go with the table
    ReleaseEverySound();
    for (int i = 0; i < SoundCount; ++i) SoundTable[i].sound = nullptr;
    ConfigReloadInFlight = 1;
    LoadSoundConfig();
    ConfigReloadInFlight = 0;
    WatchConfigFiles();
}

static cSoundBuffer* LoadedSoundOf(int file) {
    for (int i = 0; i < SoundCount; ++i) {
        cSoundEntry& e = SoundTable[i];
        if (WatchedSounds[i].file == file && e.loaded == 1 && IsSoundValid(e.sound)) return e.sound;
    }
    return nullptr;
}

// The edit does not load: every sound holding the file fails as at a first
// load that fails, and the box is shown once for the edit.
static void BreakHolders(cSoundBuffer* sound, int file) {
    for (int i = 0; i < SoundCount; ++i) {
        cSoundEntry& e = SoundTable[i];
        if (e.sound != sound) continue;
        WatchedSounds[i].resumeCommand = e.started == 1 && e.playMode == PLAY_LOOPED ? PlayLoop : Stop;
        e.sound = ReleaseSound(e.sound);
        e.failed = 1;
        e.loaded = 0;
        e.started = 0;
        WriteSoundSlot(e, CONTROL_SLOT, errorFlagValue);
    }
    ReportLoadFailure(WatchedFiles[file].path);
}

// Sounds that played at the old file's own rate take the new file's own, and
// their rate variables hear of it, as at a load.
static void FollowOwnRate(cSoundBuffer* sound, DWORD oldRateHz) {
    DWORD rateHz = sound->reader.format != nullptr ? sound->reader.format->nSamplesPerSec : oldRateHz;
    if (rateHz == oldRateHz) return;
    for (int i = 0; i < SoundCount; ++i) {
        cSoundEntry& e = SoundTable[i];
        if (e.sound != sound || e.frequency != static_cast<int>(oldRateHz)) continue;
        e.frequency = static_cast<int>(rateHz);
        if (e.variables & HAS_FREQUENCY_VAR) WriteSoundSlot(e, FREQUENCY_SLOT, static_cast<double>(rateHz));
    }
}

// A failed sound whose file has been edited comes back without a reset from
// the panel: released and not loaded, so that its next command loads the
// file afresh (a file still broken is then reported once, as at any load).
// A loop that an edit broke is given its command back and loops again.
static void MendSounds(int file) {
    for (int i = 0; i < SoundCount; ++i) {
        cSoundEntry& e = SoundTable[i];
        WatchedSound& w = WatchedSounds[i];
        if (w.file != file) continue;
        int command = w.resumeCommand;
        w.resumeCommand = 0;
        if (e.failed != 1) continue;
        if (IsSoundValid(e.sound)) e.sound = ReleaseSound(e.sound);
        e.sound = nullptr;
        e.loaded = 0;
        e.started = 0;
        e.failed = 0;
        WriteSoundSlot(e, CONTROL_SLOT, command);
    }
}

// Only the file's buffer is loaded again, in place, so every sound sharing it
// takes the new samples; a file nothing has loaded is simply read at its
// first use.
static void ReloadWave(int file) {
    cSoundBuffer* sound = LoadedSoundOf(file);
    if (sound != nullptr) {
        DWORD oldRateHz = sound->reader.format != nullptr ? sound->reader.format->nSamplesPerSec : 0;
        if (!ReloadSoundFile(sound)) {
            BreakHolders(sound, file);
            return;
        }
        FollowOwnRate(sound, oldRateHz);
    }
    MendSounds(file);
}

// A file whose stamp differs from the last check's may still be being
// written: it is taken in once it has stood still for one check. False when
// the configuration was loaded again, which makes a new list.
static bool CheckFile(int index) {
    WatchedFile* file = &WatchedFiles[index];
    FileStamp now = StampOf(file->path);
    if (!SameStamp(now, file->seen)) {
        file->seen = now;
        return true;
    }
    if (SameStamp(now, file->taken)) return true;
    if (index == 0) {
        // A configuration file that is gone (an editor saving it under
        // another name first) leaves the sounds as they are until it is back.
        if (!now.present) return true;
        ReloadConfig();
        return false;
    }
    file->taken = now;
    ReloadWave(index);
    return true;
}

// [SECTION] Entry points -------------------------------------------------------------

void WatchConfigFiles() {
    ForgetWatchedFiles();
    if (!LiveReload || SoundTable == nullptr) return;
    if (!ListFiles()) {
        ForgetWatchedFiles();
        return;
    }
    for (int f = 0; f < WatchedFileCount; ++f) {
        WatchedFiles[f].taken = StampOf(WatchedFiles[f].path);
        WatchedFiles[f].seen = WatchedFiles[f].taken;
    }
    FirstTickUnseen = 1;
}

static int ShareStart(int roundTick) {
    return static_cast<int>(static_cast<int64_t>(roundTick) * WatchedFileCount / ROUND_TICKS);
}

void CheckWatchedFiles() {
    if (WatchedFiles == nullptr) return;
    if (FirstTickUnseen) {
        FirstTickUnseen = 0;
        NoteFailedLoops();
    }
    int first = ShareStart(RoundTick);
    int end = ShareStart(RoundTick + 1);
    RoundTick = (RoundTick + 1) % ROUND_TICKS;
    for (int f = first; f < end; ++f) {
        if (!CheckFile(f)) return;
    }
}

void ForgetWatchedFiles() {
    free(WatchedFiles);
    WatchedFiles = nullptr;
    WatchedFileCount = 0;
    free(WatchedSounds);
    WatchedSounds = nullptr;
    RoundTick = 0;
    FirstTickUnseen = 0;
}
