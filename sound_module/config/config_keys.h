// The configuration file's keys, each with the value the profile API gives
// for it: answered from the file's six sections, read once each, or key by
// key where a section read could differ.
#pragma once

#include <windows.h>

enum KeyRead { KeyEmpty, KeyFits, KeyTooLong };

// The sections that hold one key per sound: "Sound" or "Lvar" followed by
// the sound's index text.
enum SoundSection {
    SoundsSection = 0,
    LVarsSection,
    VolumeVariablesSection,
    PanVariablesSection,
    FrequencyVariablesSection,
    SoundSectionCount
};

// The section of a kind of sound key, and one sound's key in it ("Sound07",
// "Lvar07").
const char* SoundSectionName(SoundSection section);
void ComposeSoundKey(SoundSection section, int index, char key[16]);

// Reads the sections of ConfigPath for one load; until CloseConfigKeys every
// key below is answered from them, or from the profile API where they cannot
// say what it would give.
void OpenConfigKeys();
void CloseConfigKeys();  // frees what OpenConfigKeys read

// A text key: its value in `buffer` as GetPrivateProfileStringA leaves it
// there (cut to sizeBytes - 1 characters). A value longer than the buffer
// is KeyTooLong: the profile API cuts it, and a cut name can be another
// panel's variable, a cut path another file. With no usable configuration
// path every key is missing.
KeyRead ReadConfigText(const char* key, char* buffer, DWORD sizeBytes);  // section "Config"
KeyRead ReadSoundKey(SoundSection section, int index, char* buffer, DWORD sizeBytes);

// Every integer key of section "Config" is read through this, as
// GetPrivateProfileIntA reads it.
int ReadIntKey(const char* key, int defaultValue);

// "MaxSounds": missing gives 10, an empty value 0; the leading decimal number
// of its first 4 characters counts, so that 10000 reads as 1000.
enum {
    DEFAULT_SOUND_COUNT = 10,
    MAX_SOUNDS_TEXT_SIZE = 5,  // bytes: 4 characters
};
int ReadMaxSounds();

// The index text of a sound: its number, with a 0 before it below 10.
void FormatIndexText(int index, char out[8]);
