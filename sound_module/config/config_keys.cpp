// The configuration file's keys. A profile call searches the file anew each
// time, so a thousand sounds read key by key cost some five thousand of
// them; instead the six sections are read once each (GetPrivateProfileSectionA
// gives every key of a section, names and values as the profile API stores
// them) and each key is answered from them with what GetPrivateProfileStringA
// or GetPrivateProfileIntA would give. Where that cannot be told for sure the
// key, or the whole file, is read key by key. Owns the sections of one load
// and their index of the sounds' keys.
#include "config_keys.h"

#include <stdlib.h>  // malloc, free, strtol
#include <string.h>  // memcpy, strlen

#include "../state/module_globals.h"

// [SECTION] Limits and state
// [SECTION] Key by key
// [SECTION] Reading the sections
// [SECTION] Answers from the sections
// [SECTION] Entry points

// [SECTION] Limits and state ---------------------------------------------------------

enum {
    MAX_INDEXED_SOUNDS = 1000,     // the most sounds a file can have
    SECTION_MARGIN = 16,           // bytes a section's list may take beyond its lines in the file
    MAX_SECTIONS_BYTES = 16 << 20, // a larger file is read key by key
};

enum ConfigSectionIndex { CONFIG_SECTION = 0, FIRST_SOUND_SECTION = 1, SECTION_COUNT = 1 + SoundSectionCount };

static const char* const SectionNames[SECTION_COUNT] = {"Config",           "Sounds",        "LVars",
                                                        "Volume_Variables", "Pan_Variables", "Frequency_Variables"};
static const char* const SoundKeyPrefixes[SoundSectionCount] = {"Sound", "Lvar", "Lvar", "Lvar", "Lvar"};

// One load's sections: the texts as GetPrivateProfileSectionA gives them
// (strings "name=value" or "name", each ending in 0, an empty one after the
// last), and for each sound section the first line of each sound's key.
static char* SectionBlock = nullptr;
static const char* ConfigLines = nullptr;
static const char** SoundKeyLines = nullptr;  // [SoundSectionCount][MAX_INDEXED_SOUNDS], null: no such key
static bool Sectioned = false;                // false: every key is read key by key
static bool SingleByteCodePage = true;

// A key's line without "=": the profile API finds it and gives the default,
// as for a missing key, and a later line of the same name stays hidden.
static const char NoValue[] = "";

void FormatIndexText(int index, char out[8]) {
    char digits[8];
    int count = 0;
    unsigned value = index < 0 ? 0u : static_cast<unsigned>(index);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 7);
    int at = 0;
    if (index < 10) out[at++] = '0';
    while (count > 0) out[at++] = digits[--count];
    out[at] = 0;
}

// [SECTION] Key by key ----------------------------------------------------------------

static KeyRead ReadTextKeyByKey(const char* section, const char* key, char* buffer, DWORD sizeBytes) {
    buffer[0] = 0;
    if (ConfigPath[0] == 0) return KeyEmpty;
    DWORD length = GetPrivateProfileStringA(section, key, "", buffer, sizeBytes, ConfigPath);
    if (length == 0) return KeyEmpty;
    if (length < sizeBytes - 1) return KeyFits;
    char probe[TEXT_SIZE];  // larger than every key buffer
    DWORD full = GetPrivateProfileStringA(section, key, "", probe, sizeof(probe), ConfigPath);
    return full > sizeBytes - 1 ? KeyTooLong : KeyFits;
}

static int ReadIntKeyByKey(const char* key, int defaultValue) {
    if (ConfigPath[0] == 0) return defaultValue;
    return static_cast<int>(GetPrivateProfileIntA("Config", key, defaultValue, ConfigPath));
}

static int ReadMaxSoundsKeyByKey() {
    if (ConfigPath[0] == 0) return DEFAULT_SOUND_COUNT;
    char text[MAX_SOUNDS_TEXT_SIZE];
    // "10": DEFAULT_SOUND_COUNT as the profile API gives a missing key.
    GetPrivateProfileStringA("Config", "MaxSounds", "10", text, sizeof(text), ConfigPath);
    return static_cast<int>(strtol(text, nullptr, 10));
}

const char* SoundSectionName(SoundSection section) { return SectionNames[FIRST_SOUND_SECTION + section]; }

void ComposeSoundKey(SoundSection section, int index, char key[16]) {
    size_t prefix = strlen(SoundKeyPrefixes[section]);
    memcpy(key, SoundKeyPrefixes[section], prefix);
    FormatIndexText(index, key + prefix);
}

// [SECTION] Reading the sections ---------------------------------------------------------

static char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The profile API gives names and values without the spaces around them.
// One that still has them was not stored the way this file assumes.
static bool Trimmed(const char* text, size_t length) {
    return length == 0 || (!IsSpace(text[0]) && !IsSpace(text[length - 1]));
}

// The profile API matches names without regard to case, and a letter
// outside ASCII can fold onto one of the module's ASCII key names under the
// profile API's rules (the Turkish dotted I onto i, for one); a name with
// such a byte makes the file be read key by key.
static bool AsciiOnly(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

// The sound a key name is for: the prefix (any case) and the index text of
// a sound; -1 for any other name.
static int SoundIndexOf(const char* name, size_t length, const char* prefix) {
    size_t prefixLength = strlen(prefix);
    if (length < prefixLength + 2 || length > prefixLength + 3) return -1;
    for (size_t i = 0; i < prefixLength; ++i) {
        if (Folded(name[i]) != Folded(prefix[i])) return -1;
    }
    const char* digits = name + prefixLength;
    size_t count = length - prefixLength;
    int index = 0;
    for (size_t i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9') return -1;
        index = index * 10 + (digits[i] - '0');
    }
    bool leadingZero = digits[0] == '0';
    if (count == 2) return leadingZero == (index < 10) ? index : -1;  // "07", "12"; not "7" or "012"
    return leadingZero ? -1 : index;                                  // "345"
}

// Checks every line of a section and, for a sound section, notes the first
// line of each sound's key; false when a line is not as the answers assume.
// One pass over each line: a thousand sounds make some four thousand.
static bool IndexSection(int section, const char* lines) {
    const char** firstLines =
        section == CONFIG_SECTION ? nullptr : SoundKeyLines + (section - FIRST_SOUND_SECTION) * MAX_INDEXED_SOUNDS;
    const char* prefix = firstLines != nullptr ? SoundKeyPrefixes[section - FIRST_SOUND_SECTION] : nullptr;
    const char* line = lines;
    while (*line != 0) {
        const char* equals = nullptr;
        bool asciiName = true;
        const char* end = line;
        for (; *end != 0; ++end) {
            if (equals == nullptr) {
                if (*end == '=') {
                    equals = end;
                } else if (static_cast<unsigned char>(*end) >= 0x80) {
                    asciiName = false;
                }
            }
        }
        size_t nameLength = static_cast<size_t>((equals != nullptr ? equals : end) - line);
        if (!asciiName || !Trimmed(line, nameLength)) return false;
        if (equals != nullptr && !Trimmed(equals + 1, static_cast<size_t>(end - equals - 1))) return false;
        if (prefix != nullptr) {
            int index = SoundIndexOf(line, nameLength, prefix);
            if (index >= 0 && firstLines[index] == nullptr) firstLines[index] = equals != nullptr ? equals + 1 : NoValue;
        }
        line = end + 1;
    }
    return true;
}

// The sections in one block sized from the file: a section's list holds its
// lines without their line ends and spaces, so the six fit the file's size
// and a small margin each. A section that still fills the space it is given
// may have been cut, and the file is then read key by key.
static bool ReadSections() {
    WIN32_FILE_ATTRIBUTE_DATA file;
    if (!GetFileAttributesExA(ConfigPath, GetFileExInfoStandard, &file)) return false;
    if ((file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || file.nFileSizeHigh != 0) return false;
    if (file.nFileSizeLow > MAX_SECTIONS_BYTES) return false;
    size_t indexBytes = sizeof(const char*) * SoundSectionCount * MAX_INDEXED_SOUNDS;
    size_t textBytes = file.nFileSizeLow + SECTION_COUNT * SECTION_MARGIN;
    SectionBlock = static_cast<char*>(malloc(indexBytes + textBytes));
    if (SectionBlock == nullptr) return false;
    SoundKeyLines = reinterpret_cast<const char**>(SectionBlock);
    memset(SoundKeyLines, 0, indexBytes);

    char* text = SectionBlock + indexBytes;
    DWORD room = static_cast<DWORD>(textBytes);
    for (int section = 0; section < SECTION_COUNT; ++section) {
        DWORD length = GetPrivateProfileSectionA(SectionNames[section], text, room, ConfigPath);
        if (length + 2 >= room) return false;  // cut, or about to be
        text[length] = 0;                      // an empty section: the profile API leaves two zeros
        text[length + 1] = 0;
        if (section == CONFIG_SECTION) ConfigLines = text;
        if (!IndexSection(section, text)) return false;
        text += length + 2;
        room -= length + 2;
    }
    return true;
}

// [SECTION] Answers from the sections ------------------------------------------------------

static bool HasHighByte(const char* text, size_t length) { return !AsciiOnly(text, length); }

enum Answer { AnswerEmpty, AnswerFits, AnswerTooLong, AnswerUnknown };

// What GetPrivateProfileStringA leaves in a buffer of sizeBytes for a stored
// value, and whether the module's second read would find it longer. The
// profile API takes a pair of equal quotes around a value off; with such a
// value of sizeBytes - 1 characters or more it cuts in its own way, so that
// and a cut that could split a character of a multi-byte code page are left
// to the profile API (AnswerUnknown).
static Answer AnswerFor(const char* value, DWORD sizeBytes, char* buffer) {
    buffer[0] = 0;
    size_t length = strlen(value);
    char quote = value[0];
    if ((quote == '\'' || quote == '"') && length >= 2 && value[length - 1] == quote) {
        size_t inner = length - 2;
        if (inner + 2 > sizeBytes) return AnswerUnknown;  // more than sizeBytes - 2 characters
        memcpy(buffer, value + 1, inner);
        buffer[inner] = 0;
        return inner == 0 ? AnswerEmpty : AnswerFits;
    }
    if (length == 0) return AnswerEmpty;
    if (length + 1 >= sizeBytes && !SingleByteCodePage && HasHighByte(value, length)) return AnswerUnknown;
    size_t kept = length < sizeBytes - 1 ? length : sizeBytes - 1;
    memcpy(buffer, value, kept);
    buffer[kept] = 0;
    return length <= sizeBytes - 1 ? AnswerFits : AnswerTooLong;
}

// The first line of a key of section "Config", matched as the profile API
// matches names; null when there is none.
static const char* ConfigValue(const char* key) {
    size_t keyLength = strlen(key);
    for (const char* line = ConfigLines; *line != 0; line += strlen(line) + 1) {
        const char* equals = strchr(line, '=');
        size_t nameLength = equals != nullptr ? static_cast<size_t>(equals - line) : strlen(line);
        if (nameLength != keyLength) continue;
        size_t i = 0;
        while (i < keyLength && Folded(line[i]) == Folded(key[i])) ++i;
        if (i == keyLength) return equals != nullptr ? equals + 1 : NoValue;
    }
    return nullptr;
}

// A value the module's text reads give without a second look at the file.
static KeyRead TextAnswer(const char* value, char* buffer, DWORD sizeBytes, bool* unknown) {
    *unknown = false;
    buffer[0] = 0;
    if (value == nullptr || value == NoValue) return KeyEmpty;
    switch (AnswerFor(value, sizeBytes, buffer)) {
        case AnswerEmpty: return KeyEmpty;
        case AnswerFits: return KeyFits;
        case AnswerTooLong: return KeyTooLong;
        default: *unknown = true; return KeyEmpty;
    }
}

// An optional minus and one to nine digits: every reading of an integer
// agrees on these; anything else is left to GetPrivateProfileIntA.
static bool PlainInteger(const char* value, int* number) {
    const char* digits = value[0] == '-' ? value + 1 : value;
    size_t count = strlen(digits);
    if (count == 0 || count > 9) return false;
    int n = 0;
    for (size_t i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9') return false;
        n = n * 10 + (digits[i] - '0');
    }
    *number = value[0] == '-' ? -n : n;
    return true;
}

// [SECTION] Entry points -------------------------------------------------------------------

void OpenConfigKeys() {
    CloseConfigKeys();
    if (ConfigPath[0] == 0) return;  // every key missing, without a read
    CPINFO codePage;
    SingleByteCodePage = GetCPInfo(CP_ACP, &codePage) && codePage.MaxCharSize == 1;
    Sectioned = ReadSections();
    if (!Sectioned) CloseConfigKeys();
}

void CloseConfigKeys() {
    free(SectionBlock);
    SectionBlock = nullptr;
    SoundKeyLines = nullptr;
    ConfigLines = nullptr;
    Sectioned = false;
}

KeyRead ReadConfigText(const char* key, char* buffer, DWORD sizeBytes) {
    if (!Sectioned) return ReadTextKeyByKey("Config", key, buffer, sizeBytes);
    bool unknown;
    KeyRead read = TextAnswer(ConfigValue(key), buffer, sizeBytes, &unknown);
    return unknown ? ReadTextKeyByKey("Config", key, buffer, sizeBytes) : read;
}

KeyRead ReadSoundKey(SoundSection section, int index, char* buffer, DWORD sizeBytes) {
    char key[16];
    if (!Sectioned || index < 0 || index >= MAX_INDEXED_SOUNDS) {
        ComposeSoundKey(section, index, key);
        return ReadTextKeyByKey(SoundSectionName(section), key, buffer, sizeBytes);
    }
    bool unknown;
    KeyRead read = TextAnswer(SoundKeyLines[section * MAX_INDEXED_SOUNDS + index], buffer, sizeBytes, &unknown);
    if (!unknown) return read;
    ComposeSoundKey(section, index, key);
    return ReadTextKeyByKey(SoundSectionName(section), key, buffer, sizeBytes);
}

int ReadIntKey(const char* key, int defaultValue) {
    if (!Sectioned) return ReadIntKeyByKey(key, defaultValue);
    const char* value = ConfigValue(key);
    if (value == nullptr || value == NoValue) return defaultValue;
    int number;
    return PlainInteger(value, &number) ? number : ReadIntKeyByKey(key, defaultValue);
}

int ReadMaxSounds() {
    if (!Sectioned) return ReadMaxSoundsKeyByKey();
    const char* value = ConfigValue("MaxSounds");
    if (value == nullptr || value == NoValue) return DEFAULT_SOUND_COUNT;
    char text[MAX_SOUNDS_TEXT_SIZE];
    if (AnswerFor(value, sizeof(text), text) == AnswerUnknown) return ReadMaxSoundsKeyByKey();
    return static_cast<int>(strtol(text, nullptr, 10));
}
