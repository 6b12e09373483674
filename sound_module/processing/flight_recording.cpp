// The recorded flight: its file, the lines gathered since the last write,
// and the frame they stand at. State: the file and its lines while a flight
// is recorded; and, kept over a stop of the module, the file's path, the
// frame it stands at and a start of the module heard while it is closed.
#include "flight_recording.h"

#include <windows.h>

#include <math.h>    // signbit
#include <stdio.h>   // snprintf
#include <stdlib.h>  // malloc, free, strtod
#include <string.h>  // memcpy, memcmp, strlen, _stricmp, _strnicmp

#include "../../host_sdk/key_events.h"
#include "../config/host_info.h"  // HostFileVersion
#include "../state/known_values.h"
#include "../state/module_globals.h"
#include "../state/system_text.h"

// [SECTION] State and limits
// [SECTION] Lines
// [SECTION] The file
// [SECTION] What the tick reads
// [SECTION] What the simulator says
// [SECTION] The tick and the parts of a recording

// [SECTION] State and limits ---------------------------------------------------------

enum : uint32_t {
    LINES_BYTES = 512 * 1024,                 // gathered between two writes (a second of a busy flight)
    RECORDING_CAP_BYTES = 64u * 1024 * 1024,  // the most a recording's file grows to
    CLOSING_BYTES = 1024,                     // kept below the cap for the lines that end a recording
    LINE_ROOM_BYTES = 512,                    // the longest line: a set of a 259-character name
    WRITE_FRAMES = 18,                        // frames between two writes: about a second
    GAUGE_RATE_HZ = 18,                       // the simulator updates its gauges 18 times a second
    ECHO_FRAMES = 1,                          // frames beyond its own an echo of a key is waited for
    NUMBER_TEXT_SIZE = 40,                    // bytes: "%.17g" of any double, and its end
};

// The first line of every recording: the module overwrites no file that
// does not begin with it.
static const char RECORDING_MARK[] = "# A flight recorded by the sound module";

int FlightRecording = 0;

static HANDLE File = INVALID_HANDLE_VALUE;
static uint32_t FileBytes = 0;  // the file's length: the cap's measure
static int HeadWritten = 0;
static char* Lines = nullptr;   // LINES_BYTES, while a flight is recorded
static uint32_t LinesUsed = 0;
static uint32_t FramesSinceWrite = 0;

// Kept over a stop of the module: a start goes on in the same file.
static char SessionPath[TEXT_SIZE] = "";  // the file of the last recording; empty: none yet
static char RefusedPath[TEXT_SIZE] = "";  // a file that failed (its one box shown): not tried again
static uint32_t Frame = 0;  // the frame of the next tick of the gauge's updates: what is heard now happens there
static int Parts = 0;
static int StartHeard = 0;  // the module started while its recording was closed

static int TickIsFrame = 0;      // the tick that runs is one of the gauge's updates
static int InTick = 0;           // a tick runs: its frame is the one the flight lasts to at least
static int OpenedInFrame = 0;    // the recording opened inside that tick, which is then none of its frames

// The pause as the simulation's clock shows it, frame by frame.
static int ClockSeen = 0;
static double LastFrameClock = 0.0;
static int PausedByClock = 0;

// The module's own KEY_SOUND_ON reaches its own handler; a sound key (the
// module's or another's) reaches a SimConnect client too, as "Sound": with
// both sources the module hears a key twice, and the second is its echo.
static int OwnKeys = 0;
static uint32_t OwnKeysFrame = 0;  // the frame they were raised for
static int SoundEchoes = 0;
static uint32_t SoundEchoesFrame = 0;

// [SECTION] Lines -------------------------------------------------------------------

static char Prefix[32] = "";  // "at FRAME " of the lines' frame
static size_t PrefixLength = 0;
static uint32_t PrefixFrame = UINT32_MAX;
static uint32_t NotedSecond = 0;  // the last second a comment named: a builder trims by the time

static void WriteGathered();

// The pieces of a line are a few bytes each: copied in place, without a
// call of the C library's.
static void Put(const char* text, size_t length) {
    char* at = Lines + LinesUsed;
    for (size_t i = 0; i < length; ++i) at[i] = text[i];
    LinesUsed += static_cast<uint32_t>(length);
}

// A variable's name, which fits its slot: copied up to its end.
static void PutName(const char* name) {
    char* at = Lines + LinesUsed;
    size_t i = 0;
    for (; i < LVAR_NAME_SIZE - 1 && name[i] != 0; ++i) at[i] = name[i];
    LinesUsed += static_cast<uint32_t>(i);
}

// Room for a line; false when the recording has ended (at its cap, say).
static bool Room(size_t bytes) {
    if (Lines != nullptr && LinesUsed + bytes > LINES_BYTES) WriteGathered();
    return Lines != nullptr;
}

// Digits of a whole number, in 32-bit steps: a 64-bit division is a call of
// its own on the 32-bit build, and a busy flight writes hundreds a tick.
static size_t UnsignedText(uint32_t n, char* out) {
    char digits[12];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

// A value as a scenario writes it: the shortest text that reads back as the
// very same number; a whole number of 32 bits (as a gauge's usually is)
// without the formatted printing.
static size_t NumberText(double value, char* out) {
    if (value > -2147483648.0 && value < 2147483648.0) {
        // Rounded to a whole number by the addition itself: the x87 unit's
        // conversion toward zero would switch its rounding mode twice.
        double shifted = value + 6755399441055744.0;  // 2^52 + 2^51
        int32_t whole;
        memcpy(&whole, &shifted, sizeof(whole));
        if (static_cast<double>(whole) == value && (whole != 0 || !signbit(value))) {
            if (whole >= 0) return UnsignedText(static_cast<uint32_t>(whole), out);
            out[0] = '-';
            return 1 + UnsignedText(0u - static_cast<uint32_t>(whole), out + 1);
        }
    }
    if (value != value) return static_cast<size_t>(snprintf(out, NUMBER_TEXT_SIZE, "nan"));
    if (value > 1.7976931348623157e308) return static_cast<size_t>(snprintf(out, NUMBER_TEXT_SIZE, "inf"));
    if (value < -1.7976931348623157e308) return static_cast<size_t>(snprintf(out, NUMBER_TEXT_SIZE, "-inf"));
    int length = 0;
    for (int digits = 15; digits <= 17; ++digits) {
        length = snprintf(out, NUMBER_TEXT_SIZE, "%.*g", digits, value);
        if (strtod(out, nullptr) == value) break;
    }
    return static_cast<size_t>(length);
}

// The lines' frame: its prefix made once, and each second a comment that
// names it. Kept, as what follows, in the function that makes the line
// (GCC would call it, and the bench's figure 15 shows that call's cost).
static inline __attribute__((always_inline)) void TakeFrame() {
    if (PrefixFrame == Frame) return;
    uint32_t second = Frame / GAUGE_RATE_HZ;
    if (second > NotedSecond) {
        NotedSecond = second;
        Put("# ", 2);
        LinesUsed += static_cast<uint32_t>(UnsignedText(second, Lines + LinesUsed));
        Put(" s\n", 3);
    }
    memcpy(Prefix, "at ", 3);
    PrefixLength = 3 + UnsignedText(Frame, Prefix + 3);
    Prefix[PrefixLength++] = ' ';
    PrefixFrame = Frame;
}

// Each line of a frame begins so.
static inline __attribute__((always_inline)) void PutFramePrefix() {
    TakeFrame();
    Put(Prefix, PrefixLength);
}

// "at FRAME TEXT": a step of the frame that comes, whole on its line.
static void Step(const char* text) {
    if (!Room(LINE_ROOM_BYTES)) return;
    PutFramePrefix();
    Put(text, strlen(text));
    Put("\n", 1);
}

// A name that holds a space goes in quotes; one that holds a quote too,
// which no scenario can write, goes in a comment.
static bool NeedsQuotes(const char* name, bool* writable) {
    bool space = false, quote = false;
    for (const char* c = name; *c != 0 && c < name + LVAR_NAME_SIZE - 1; ++c) {
        space = space || *c == ' ' || *c == '\t';
        quote = quote || *c == '"';
    }
    *writable = !(space && quote) && name[0] != 0;
    return space;
}

static void StepSet(const char* name, double value) {
    if (!Room(LINE_ROOM_BYTES)) return;
    char number[NUMBER_TEXT_SIZE];
    size_t numberLength = NumberText(value, number);
    bool writable = true;
    bool quoted = NeedsQuotes(name, &writable);
    TakeFrame();
    if (!writable) Put("# ", 2);
    Put(Prefix, PrefixLength);
    Put("set ", 4);
    if (quoted) Lines[LinesUsed++] = '"';
    PutName(name);
    if (quoted) Lines[LinesUsed++] = '"';
    Lines[LinesUsed++] = ' ';
    Put(number, numberLength);
    Lines[LinesUsed++] = '\n';
}

// A line as it is (a comment, `end`), formatted with the frame.
static void Line(const char* format, uint32_t frame) {
    if (!Room(LINE_ROOM_BYTES)) return;
    int length = snprintf(Lines + LinesUsed, LINE_ROOM_BYTES, format, static_cast<unsigned>(frame));
    if (length > 0 && length < static_cast<int>(LINE_ROOM_BYTES)) LinesUsed += static_cast<uint32_t>(length);
}

// [SECTION] The file ---------------------------------------------------------------------

static void ShowFailure(const char* path, const char* why) {
    char text[MESSAGE_SIZE];
    snprintf(text, sizeof(text), "RF - Record Flight Failed\n%s\n%s", path, why);
    MessageBoxA(nullptr, text, ModulePath, MB_ICONWARNING | MB_OK);
}

static void ShowSystemFailure(const char* path, DWORD code) {
    char why[TEXT_SIZE];
    if (!SystemTextInto(code, why, sizeof(why))) snprintf(why, sizeof(why), "System error %lu", static_cast<unsigned long>(code));
    ShowFailure(path, why);
}

// The recording ends: its file closed, its lines and known values let go.
// forGood: the file is not opened again while the library stays loaded.
static void EndRecording(bool forGood) {
    if (File != INVALID_HANDLE_VALUE) CloseHandle(File);
    File = INVALID_HANDLE_VALUE;
    free(Lines);
    Lines = nullptr;
    LinesUsed = 0;
    CloseKnownValues();
    FlightRecording = 0;
    if (forGood) lstrcpynA(RefusedPath, SessionPath, TEXT_SIZE);
}

static bool WriteBytes(const char* data, uint32_t length) {
    DWORD written = 0;
    if (length == 0) return true;
    if (WriteFile(File, data, length, &written, nullptr) && written == length) {
        FileBytes += length;
        return true;
    }
    DWORD code = GetLastError();
    FileBytes += written;
    EndRecording(true);
    ShowSystemFailure(SessionPath, code);
    return false;
}

// The recording has reached its cap: whole lines up to it, a last word and
// the flight's length, then its one box.
// The frame a recording ending now lasts until: past the tick that runs.
static uint32_t EndFrame() { return Frame + (InTick ? 1 : 0); }

static void StopAtCap(const char* data, uint32_t room) {
    uint32_t whole = room;
    while (whole > 0 && data[whole - 1] != '\n') --whole;
    if (!WriteBytes(data, whole)) return;
    char closing[CLOSING_BYTES];
    int length = snprintf(closing, sizeof(closing),
                          "# The recording stops at frame %u: its file reached its limit of %u bytes.\nend %u\n",
                          static_cast<unsigned>(Frame), static_cast<unsigned>(RECORDING_CAP_BYTES),
                          static_cast<unsigned>(EndFrame()));
    if (length > 0 && !WriteBytes(closing, static_cast<uint32_t>(length))) return;
    EndRecording(true);
    char why[TEXT_SIZE];
    snprintf(why, sizeof(why), "The file reached its limit of %u bytes (64 MB): the flight goes on without recording.",
             static_cast<unsigned>(RECORDING_CAP_BYTES));
    ShowFailure(SessionPath, why);
}

static bool WriteOut(const char* data, uint32_t length) {
    uint32_t room = RECORDING_CAP_BYTES - CLOSING_BYTES - FileBytes;
    if (length > room) {
        StopAtCap(data, room);
        return false;
    }
    return WriteBytes(data, length);
}

static const char* FileNameOf(const char* path) {
    const char* name = path;
    for (const char* c = path; *c != 0; ++c) {
        if (*c == '\\' || *c == '/') name = c + 1;
    }
    return name;
}

// The INI as the head names it: by the rest of its path when it lies in the
// recording's folder or below (so that the two can move together), else whole.
static const char* IniOfHead() {
    size_t folder = static_cast<size_t>(FileNameOf(SessionPath) - SessionPath);
    if (folder > 0 && _strnicmp(ConfigPath, SessionPath, folder) == 0 && ConfigPath[folder] != 0) return ConfigPath + folder;
    return ConfigPath;
}

// The scenario's settings: what the replay loads and how. Written with the
// first lines, once the start-up has said whether SimConnect is there.
static bool WriteHead() {
    char head[4 * TEXT_SIZE + 1024];
    int length = snprintf(
        head, sizeof(head),
        "%s (RecordFlight), as a panelhost scenario:\n"
        "# what the panel and the simulator gave the module, each step at the frame of\n"
        "# the tick that heard it (%u frames a second, as the simulator updates its\n"
        "# gauges). docs/scenarios.md, \"A recorded flight\", says how to trim and keep it.\n"
        "# The module: %s\n"
        "module %s\n%s%s\nhost %u.%u.%u.%u\nsimconnect %s\nrate %u\nclock host\n",
        RECORDING_MARK, static_cast<unsigned>(GAUGE_RATE_HZ), ModulePath, FileNameOf(ModulePath),
        ConfigPath[0] != 0 ? "ini " : "params", IniOfHead(), static_cast<unsigned>(HostFileVersion[0]),
        static_cast<unsigned>(HostFileVersion[1]), static_cast<unsigned>(HostFileVersion[2]),
        static_cast<unsigned>(HostFileVersion[3]), SimConnectReady ? "on" : "off", static_cast<unsigned>(GAUGE_RATE_HZ));
    if (length <= 0 || length >= static_cast<int>(sizeof(head))) length = 0;
    HeadWritten = 1;
    return WriteOut(head, static_cast<uint32_t>(length));
}

// What has been gathered, in the file: the tick never waits on the disk
// for longer than one write of the system's cache, about once a second.
static void WriteGathered() {
    if (File == INVALID_HANDLE_VALUE) return;
    FramesSinceWrite = 0;
    if (!HeadWritten && !WriteHead()) return;
    uint32_t length = LinesUsed;
    LinesUsed = 0;
    WriteOut(Lines, length);
}

static bool HasScenarioName(const char* path) {
    size_t length = strlen(path);
    return length > 4 && _stricmp(path + length - 4, ".scn") == 0;
}

// A file of ours to write from its start: a new one, an empty one or an
// earlier recording. Any other file the path names is left as it is: the
// path comes from an aircraft's INI, and a recording never takes the place
// of a file it did not write.
static HANDLE OpenOwnFile(const char* path, const char** why, DWORD* code) {
    *why = nullptr;
    *code = 0;
    if (!HasScenarioName(path)) {
        *why = "Its name must end in .scn: a recording is a scenario.";
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *code = GetLastError();
        return file;
    }
    char start[sizeof(RECORDING_MARK) - 1] = {};
    DWORD read = 0;
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    bool ours = size.QuadPart == 0 || (ReadFile(file, start, sizeof(start), &read, nullptr) && read == sizeof(start) &&
                                       memcmp(start, RECORDING_MARK, sizeof(start)) == 0);
    if (!ours) {
        CloseHandle(file);
        *why = "The file is there and is no flight recording: the module writes over none but its own.";
        return INVALID_HANDLE_VALUE;
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    return file;
}

// The lines' buffer, and the known values the load opened; false (and its
// box) without them.
static bool TakeMemory(const char* path) {
    Lines = static_cast<char*>(malloc(LINES_BYTES));
    if (Lines != nullptr && KnownValues != nullptr) return true;
    EndRecording(false);
    ShowFailure(path, "No memory for the recording: the flight goes on without it.");
    lstrcpynA(RefusedPath, path, TEXT_SIZE);
    return false;
}

static bool OpenNewRecording(const char* path) {
    const char* why = nullptr;
    DWORD code = 0;
    HANDLE file = OpenOwnFile(path, &why, &code);
    if (file == INVALID_HANDLE_VALUE) {
        lstrcpynA(RefusedPath, path, TEXT_SIZE);
        CloseKnownValues();
        if (why != nullptr) ShowFailure(path, why);
        else ShowSystemFailure(path, code);
        return false;
    }
    File = file;
    if (!TakeMemory(path)) return false;
    lstrcpynA(SessionPath, path, TEXT_SIZE);
    FileBytes = 0;
    HeadWritten = 0;
    Frame = 0;
    NotedSecond = 0;
    PrefixFrame = UINT32_MAX;
    Parts = 1;
    StartHeard = 0;
    OpenedInFrame = TickIsFrame;
    ClockSeen = 0;
    PausedByClock = 0;
    OwnKeys = 0;
    SoundEchoes = 0;
    FlightRecording = 1;
    return true;
}

// A start of the module goes on in the file it left; one that is gone
// starts anew.
static bool ReopenRecording() {
    HANDLE file = CreateFileA(SessionPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return OpenNewRecording(SessionPath);
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    SetFilePointer(file, 0, nullptr, FILE_END);
    File = file;
    if (!TakeMemory(SessionPath)) return false;
    FileBytes = static_cast<uint32_t>(size.QuadPart);
    HeadWritten = 1;
    ++Parts;
    FlightRecording = 1;
    return true;
}

// [SECTION] What the tick reads -------------------------------------------------------------

static const char* SlotName(const cSoundEntry& e, SoundSlot which) {
    const cSoundDetails& d = DetailsOf(e);
    const LVarSlot* slot = which == CONTROL_SLOT ? &d.control
                           : which == VOLUME_SLOT ? d.volumeVar
                           : which == PAN_SLOT    ? d.panVar
                                                  : d.frequencyVar;
    return slot != nullptr ? slot->name : "";
}

void RecordSoundRead(cSoundEntry& e, SoundSlot which, double value) {
    if (!KnownValueChanged(SlotId(e, which), value)) return;
    StepSet(SlotName(e, which), value);
}

void RecordSlotRead(const LVarSlot& slot) {
    if (!KnownValueChanged(slot.id, slot.value)) return;
    StepSet(slot.name, slot.value);
}

// Without SimConnect the module takes a clock that stands still from one
// update to the next for a pause: so does the replay's `pause on`.
void RecordSimClock(double seconds) {
    if (!TickIsFrame) return;
    int paused = ClockSeen && seconds == LastFrameClock ? 1 : 0;
    ClockSeen = 1;
    LastFrameClock = seconds;
    if (paused == PausedByClock) return;
    PausedByClock = paused;
    Step(paused ? "pause on" : "pause off");
}

// [SECTION] What the simulator says -------------------------------------------------------------

// A simulator tells its clients between frames: an echo not heard by the
// end of the frame after the one it was raised for is none.
static bool Expired(uint32_t frame) { return Frame > frame + ECHO_FRAMES; }

void RecordSystemEvent(const char* name, uint32_t data) {
    if (!FlightRecording) return;
    bool pause = _stricmp(name, "Pause") == 0;
    if (_stricmp(name, "Sound") == 0 && SoundEchoes > 0) {
        --SoundEchoes;  // the key it tells of is in the recording
        return;
    }
    if (pause && (data == 0 || data == 1)) {
        Step(data != 0 ? "pause on" : "pause off");
        return;
    }
    char text[64];
    snprintf(text, sizeof(text), "sysevent %s %u", name, static_cast<unsigned>(data));
    Step(text);
}

void RecordSimConnectQuit() {
    if (FlightRecording) Step("simquit");
}

static const char* SoundKeyName(uint32_t id) {
    switch (id) {
        case KEY_SOUND_TOGGLE: return "KEY_SOUND_TOGGLE";
        case KEY_SOUND_SET: return "KEY_SOUND_SET";
        case KEY_SOUND_ON: return "KEY_SOUND_ON";
        case KEY_SOUND_OFF: return "KEY_SOUND_OFF";
        default: return nullptr;
    }
}

// Only the sound keys: the handler hears every key of the simulator (its
// axes at every frame they move) and does nothing with the others.
void RecordKeyEvent(uint32_t id, uint32_t value) {
    const char* name = SoundKeyName(id);
    if (!FlightRecording || name == nullptr) return;
    if (SimConnectReady) {
        ++SoundEchoes;
        SoundEchoesFrame = Frame;
    }
    if (id == KEY_SOUND_ON && OwnKeys > 0) {
        --OwnKeys;  // the module's own: its replay raises it again
        return;
    }
    char text[64];
    if (value != 0) snprintf(text, sizeof(text), "key %s %u", name, static_cast<unsigned>(value));
    else snprintf(text, sizeof(text), "key %s", name);
    Step(text);
}

void RecordOwnKeyEvent(uint32_t) {
    if (!FlightRecording) return;
    ++OwnKeys;
    OwnKeysFrame = Frame;
}

void RecordModuleStart() {
    if (SessionPath[0] != 0 && !FlightRecording) StartHeard = 1;
}

void RecordModuleStop() {
    if (FlightRecording) Step("stop");
}

// [SECTION] The tick and the parts of a recording --------------------------------------------------

// The engine-wide inputs of commands 7 and 8 are fetched at each load.
static void RecordEngineInputs() {
    RecordSlotRead(ConfigVariables[VarVolumeIn]);
    RecordSlotRead(ConfigVariables[VarPanIn]);
}

static void EndWith(const char* comment) {
    Line(comment, Frame);
    Line("end %u\n", EndFrame());
    WriteGathered();
    EndRecording(false);
}

void RecordConfigLoad(bool inFlight) {
    bool named = RecordFlightPath[0] != 0;
    bool same = named && _stricmp(RecordFlightPath, SessionPath) == 0;
    if (FlightRecording && same) {
        Line(inFlight ? "# Part %u: the configuration was loaded again in flight (LiveReload). A replay\n"
                        "# flies the INI as it is on disk.\n"
                      : "# Part %u: the configuration was loaded again.\n",
             static_cast<uint32_t>(++Parts));
        RecordEngineInputs();
        return;
    }
    if (FlightRecording) {
        EndWith(named ? "# From frame %u the configuration names another file: the recording goes on there.\n"
                      : "# From frame %u the configuration records no flight: the recording ends.\n");
    }
    if (!named || _stricmp(RecordFlightPath, RefusedPath) == 0) {
        CloseKnownValues();  // a file that failed has had its one box
        StartHeard = 0;
        return;
    }
    // While the library stays loaded, a recording goes on in its file.
    if (!(same ? ReopenRecording() : OpenNewRecording(RecordFlightPath))) return;
    if (Parts > 1 && StartHeard) {
        Line("# Part %u: the module started again, as on a panel reload, and loaded its configuration.\n",
             static_cast<uint32_t>(Parts));
        Step("start");
    } else if (Parts > 1) {
        Line("# Part %u: the configuration records the flight again.\n", static_cast<uint32_t>(Parts));
    }
    StartHeard = 0;
    RecordEngineInputs();
}

void BeginRecordedTick(bool frame) {
    TickIsFrame = frame ? 1 : 0;
    InTick = 1;
}

// The frames go on while the library keeps a recording's file, so that a
// part the module starts later stands at its own frames.
void EndRecordedTick(bool frame) {
    InTick = 0;
    if (SessionPath[0] == 0) return;
    if (OwnKeys > 0 && Expired(OwnKeysFrame)) OwnKeys = 0;
    if (SoundEchoes > 0 && Expired(SoundEchoesFrame)) SoundEchoes = 0;
    if (!frame) return;
    if (OpenedInFrame) {
        OpenedInFrame = 0;
        return;
    }
    ++Frame;
    if (FlightRecording && ++FramesSinceWrite >= WRITE_FRAMES) WriteGathered();
}

void CloseFlightRecording() {
    if (!FlightRecording) return;
    Line("end %u\n", Frame);
    WriteGathered();
    EndRecording(false);
}
