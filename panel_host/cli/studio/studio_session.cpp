// The studio's session: the server started, then take after take flown in
// real time, each frame's controls applied as steps before it, its sound
// streamed and written to session.wav after it; a box the module shows held
// open until the page's OK; the files watched and checked. State: the one
// session of the process (its box wait and Ctrl-C reach it from the host's
// hook and the console's handler).
#include "studio_session.h"

#include <windows.h>

#include <ctype.h>   // isalnum, toupper
#include <math.h>    // isfinite
#include <stdio.h>   // printf
#include <stdlib.h>  // strtol
#include <string.h>  // _stricmp
#include <time.h>    // the saved scenario's date

#include <algorithm>
#include <memory>
#include <set>

#include "../../gauge_host/panel_host.h"
#include "../../render/sound_render.h"
#include "../../render/wav_stream.h"
#include "../check/config_check.h"
#include "../check/wave_check.h"       // CheckWave: a sound's file as the check lists it
#include "../flight/file_stamps.h"
#include "../flight/flight.h"
#include "../flight/scenario_run.h"    // PrepareModule
#include "../module_config.h"
#include "../program_files.h"          // ProgramHome
#include "../report/json_writer.h"
#include "../suite/json_reader.h"      // the page's controls
#include "../text_encoding.h"          // the module's text and paths in its code page
#include "../whole_files.h"
#include "studio_guard.h"              // NewStudioToken
#include "studio_messages.h"
#include "studio_meters.h"
#include "studio_page.h"
#include "studio_server.h"
#include "studio_take.h"

namespace panelhost {

namespace {

enum {
    PACE_SLACK_MS = 250,      // frames further behind the clock than this start again from now, without a rush
    BOX_HEARTBEAT_MS = 100,   // while a box waits: the page is told it still does
    EDIT_STILL_MS = 150,      // an edited file is taken once it stood still this long (a save may take a while)
    MAX_NAME_CHARACTERS = 128,
    MAX_SAVE_NAME_CHARACTERS = 48,
    MAX_WATCHED = 256,        // variables a page may ask to see
    MAX_WRITTEN = 1024,       // variables of no sound's a session may write
};

const char SESSION_FOLDER[] = "studio";  // beside the INI
const char SESSION_WAV[] = "session.wav";
const char SESSION_SCENARIO[] = "session.scn";
const char GLOBAL_MUTE[] = "2";          // global command: mute every sound
const char USER_MUTED[] = "UserMutedSounds";
const int LOOP_COMMAND = 2, LOOP_WITH_INPUTS = 8, PLAY_ONCE = 1, PLAY_ONCE_WITH_INPUTS = 7, PLAYING_ONCE = 1;

// The status variables the page shows beside the switches (sound-ini.md).
const char* const STATUS_VARIABLES[] = {"FSSimIsPaused", "FSSoundIsOn", "SoundIsMuted", USER_MUTED, "SimConnected",
                                        "Old Volume Control"};

struct PendingStep {
    int frame;         // the take's frame it is applied at (at the earliest)
    std::string name;  // a variable's name: a later write to it in the same frame takes its place
    std::string text;  // the step line
};

struct Session {
    StudioOptions options;
    std::string ini, folder, modulePath, token;
    TakeSettings settings;
    RunOptions run;
    GaugeModule module;
    StudioServer server;
    Take take;
    int takes = 0;  // begun so far
    std::unique_ptr<Flight> flight;
    int frame = 0;
    double startMs = 0;
    WavStream wav;
    int64_t streamedFrames = 0;
    VoiceMeters meters;
    TakenConfig config;
    StudioGreeting greeting;
    // The controls as they stand, carried over to the next take.
    bool paused = false;
    bool soundOn = true;
    std::map<std::string, double> commands;    // the last command written to each sound's control variable
    std::map<std::string, double> continuous;  // the last value written to each volume, pan and rate variable
    std::vector<std::string> written;          // every other variable written, in order
    std::vector<std::string> watched;          // variables the page asked to see
    std::vector<PendingStep> pending;
    bool newTake = false;
    std::string takeWhy = "the studio's start";
    std::string pendingSave;
    bool pendingSaveExpect = false;
    bool quit = false;
    // A box the module shows, open until the page's OK.
    bool boxOpen = false;
    bool boxAnswered = false;
    MessageBoxRecord box;
    double boxSinceMs = 0;
    // The files a reload watches: the stamps the take began with, and an edit seen but not yet still.
    std::vector<FileStamp> stamps;
    std::vector<FileStamp> seen;
    double seenSinceMs = -1;
};

Session* TheSession = nullptr;
HANDLE QuitEvent = nullptr;      // set on Ctrl-C in this process
HANDLE ParentsEvent = nullptr;   // set by the parent's, when the studio runs in a child
volatile LONG QuitAsked = 0;

BOOL WINAPI OnConsoleEvent(DWORD) {
    InterlockedExchange(&QuitAsked, 1);
    if (QuitEvent) SetEvent(QuitEvent);
    return TRUE;  // the session ends itself, its files written
}

bool Quitting(const Session& s) {
    return s.quit || QuitAsked != 0 || (ParentsEvent != nullptr && WaitForSingleObject(ParentsEvent, 0) == WAIT_OBJECT_0);
}

// The event of the parent this studio runs on for, if any.
HANDLE InheritedEndEvent() {
    char text[32] = "";
    DWORD length = GetEnvironmentVariableA(STUDIO_END_EVENT_VARIABLE, text, sizeof(text));
    if (length == 0 || length >= sizeof(text)) return nullptr;
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(strtoull(text, nullptr, 10)));
}

std::string FolderOfPath(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameStamps(const std::vector<FileStamp>& a, const std::vector<FileStamp>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].present != b[i].present || a[i].size != b[i].size ||
            CompareFileTime(&a[i].written, &b[i].written) != 0) {
            return false;
        }
    }
    return true;
}

// A panel variable's name as a step line can hold it: one word of
// printable ASCII (what the module's names are written in).
bool PlainVariableName(const std::string& name) {
    if (name.empty() || name.size() > MAX_NAME_CHARACTERS || name[0] == '#' || name[0] == ';') return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= ' ' || u >= 0x7F) return false;
    }
    return true;
}

bool PlainSaveName(const std::string& name) {
    if (name.empty() || name.size() > MAX_SAVE_NAME_CHARACTERS || name[0] == '.' || name[0] == '_') return false;
    for (char c : name) {
        if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

// [SECTION] What the page is told -----------------------------------------------------

enum class VariableRole { Control, Continuous, Other };

VariableRole RoleOf(const Session& s, const std::string& name) {
    for (const TakenSound& sound : s.config.sounds) {
        if (_stricmp(sound.control.c_str(), name.c_str()) == 0) return VariableRole::Control;
        for (const std::string& v : sound.variables) {
            if (!v.empty() && _stricmp(v.c_str(), name.c_str()) == 0) return VariableRole::Continuous;
        }
    }
    return VariableRole::Other;
}

std::vector<std::string> ShownVariables(const Session& s) {
    std::vector<std::string> names;
    std::set<std::string> have;
    auto add = [&](const std::string& name) {
        if (!name.empty() && HasVar(name) && have.insert(name).second) names.push_back(name);
    };
    for (const TakenSound& sound : s.config.sounds) {
        add(sound.control);
        for (const std::string& v : sound.variables) add(v);
    }
    add(s.config.globalCommands);
    for (const TakenName& n : s.config.names) add(n.taken);
    for (const char* status : STATUS_VARIABLES) add(status);
    for (const std::string& name : s.written) add(name);
    for (const std::string& name : s.watched) add(name);
    return names;
}

void SendState(Session* s) {
    StudioState state;
    state.take = s->take.number;
    state.frame = s->frame;
    state.seconds = s->take.scenario.TimeOf(s->frame);
    state.paused = s->paused;
    state.soundOn = s->soundOn;
    state.simConnect = s->settings.simConnect;
    for (const std::string& name : ShownVariables(*s)) state.values.push_back({name, GetVar(name)});
    state.boxOpen = s->boxOpen;
    state.boxCaption = s->box.caption;
    state.boxText = s->box.text;
    state.boxWaitedMs = s->boxOpen ? WallClockMs() - s->boxSinceMs : 0;
    state.boxes = static_cast<int>(MessageBoxes().size());
    std::map<std::string, double> peaks = s->boxOpen ? std::map<std::string, double>() : s->meters.Look();
    for (const TakenSound& sound : s->config.sounds) {
        std::string file = sound.file;
        for (char& c : file) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        auto found = peaks.find(file);
        state.meters.push_back(found == peaks.end() ? static_cast<double>(METER_SILENCE_DB) : found->second);
    }
    s->server.SendText(StateJson(state));
}

int OwnRateOf(const std::string& listing) {
    size_t hz = listing.find(" Hz");
    if (hz == std::string::npos) return 0;
    size_t start = listing.find_last_of(", ", hz - 1);
    return atoi(listing.c_str() + (start == std::string::npos ? 0 : start + 1));
}

// The INI read again as the module takes it, and checked: what the page's strips and findings show.
void ReadConfiguration(Session* s) {
    s->config = TakeConfig(s->ini, s->modulePath);
    StudioGreeting& g = s->greeting;
    g.config = s->config;
    g.listings.clear();
    g.ownRatesHz.clear();
    for (const TakenSound& sound : s->config.sounds) {
        std::string listing = sound.refused ? "" : CheckWave(sound.file).listing;
        g.listings.push_back(listing);
        g.ownRatesHz.push_back(OwnRateOf(listing));
    }
    // The check of the file and its WAV files; the module's own preload is the session itself.
    CheckOptions options;
    options.tryDevice = false;
    g.findings = FindingsOf(CheckSoundConfig("", s->ini, options).report, s->ini);
}

void Greet(Session* s) {
    StudioGreeting& g = s->greeting;
    g.ini = s->ini;
    g.folder = s->folder;
    g.fps = s->settings.rateText;
    g.rateHz = static_cast<int>(CurrentRenderFormat().rateHz);
    g.channels = CurrentRenderFormat().channels;
    g.take = s->take.number;
    g.takeWhy = s->takeWhy;
    g.simConnect = s->settings.simConnect;
    g.watched = s->watched;
    std::string text = GreetingJson(g);
    s->server.SetGreeting(text);
    s->server.SendText(text);
}

void Tell(Session* s, const std::string& type, const std::string& text) {
    JsonWriter j;
    j.BeginObject().Key("type").String(type).Key("text").String(text).End();
    s->server.SendText(j.Text());
}

// [SECTION] Takes ---------------------------------------------------------------------

void EndTake(Session* s) {
    if (!s->flight) return;
    EndFlight(s->flight.get());
    s->flight.reset();
    s->wav.Close();
}

// What the next take begins with so that it sounds as the controls stand:
// the switches, each loop still asked for (a one-shot still playing starts
// again), the mute, every other variable written as it stands; the sounds'
// volume, pan and rate a frame later, once a sound's load has written its
// file's own into them (sound-ini.md).
std::vector<PendingStep> CarriedOver(const Session& s) {
    std::vector<PendingStep> steps;
    if (s.paused) steps.push_back({0, "", "pause on"});
    if (!s.soundOn) steps.push_back({0, "", "key KEY_SOUND_OFF"});
    for (const auto& c : s.commands) {
        int command = static_cast<int>(c.second);
        if (command == LOOP_COMMAND || command == LOOP_WITH_INPUTS) {
            steps.push_back({0, c.first, "set " + c.first + " " + ValueText(c.second)});
        } else if ((command == PLAY_ONCE || command == PLAY_ONCE_WITH_INPUTS) && GetVar(c.first) == PLAYING_ONCE) {
            steps.push_back({0, c.first, "set " + c.first + " " + ValueText(c.second)});
        }
    }
    for (const std::string& name : s.written) {
        if (_stricmp(name.c_str(), s.config.globalCommands.c_str()) == 0 || !HasVar(name)) continue;
        steps.push_back({0, name, "set " + name + " " + ValueText(GetVar(name))});
    }
    if (!s.config.globalCommands.empty() && GetVar(USER_MUTED) != 0) {
        steps.push_back({0, s.config.globalCommands, "set " + s.config.globalCommands + " " + GLOBAL_MUTE});
    }
    for (const auto& c : s.continuous) steps.push_back({1, c.first, "set " + c.first + " " + ValueText(c.second)});
    return steps;
}

bool StartTake(Session* s, std::string* error) {
    std::vector<PendingStep> carried = s->flight ? CarriedOver(*s) : std::vector<PendingStep>();
    EndTake(s);
    s->take = Take();
    s->take.number = ++s->takes;
    s->take.settingsText = TakeSettingsText(s->settings);
    Scenario& scenario = s->take.scenario;
    if (!ParseScenarioText(s->take.settingsText, s->folder + SESSION_SCENARIO, s->folder, &scenario, error)) return false;
    s->module.Unload();
    // A take is a run from the module's load on, as its scenario's will be.
    if (!PrepareModule(&s->module, scenario, s->modulePath, error)) return false;
    s->pending = carried;
    s->frame = 0;
    s->streamedFrames = 0;
    s->meters.Reset();
    s->flight.reset(new Flight{scenario, s->run, s->modulePath, s->module});
    ReadConfiguration(s);
    s->stamps = Stamp(ConfigFiles(s->ini));
    s->seen.clear();
    s->seenSinceMs = -1;
    bool started = BeginFlight(s->flight.get());
    RenderFormat format = CurrentRenderFormat();
    if (!s->wav.Open(s->folder + SESSION_WAV, format.channels, static_cast<int>(format.rateHz))) {
        fprintf(stderr, "panelhost studio: %s\n", s->wav.Error().c_str());
    }
    Greet(s);
    if (!started) Tell(s, "problem", s->modulePath + ": " + s->module.LoadError());
    s->startMs = WallClockMs();
    return true;
}

// [SECTION] The page's controls ---------------------------------------------------------

// A step for the next frame. The module sees only the last write of a
// frame to one variable, and a write of the page's own takes the place of
// one carried over from the last take.
void Queue(Session* s, const std::string& name, const std::string& text) {
    if (!name.empty()) {
        s->pending.erase(std::remove_if(s->pending.begin(), s->pending.end(),
                                        [&](const PendingStep& p) { return _stricmp(p.name.c_str(), name.c_str()) == 0; }),
                         s->pending.end());
    }
    s->pending.push_back({s->frame, name, text});
}

void SetVariable(Session* s, const std::string& name, double value) {
    if (!PlainVariableName(name) || !isfinite(value)) return Tell(s, "problem", "not a panel variable's name and value: " + name);
    switch (RoleOf(*s, name)) {
        case VariableRole::Control: s->commands[name] = value; break;
        case VariableRole::Continuous: s->continuous[name] = value; break;
        case VariableRole::Other:
            if (std::find(s->written.begin(), s->written.end(), name) != s->written.end()) break;
            if (s->written.size() >= MAX_WRITTEN) return Tell(s, "problem", "the session has written as many variables as it keeps");
            s->written.push_back(name);
            break;
    }
    Queue(s, name, "set " + name + " " + ValueText(value));
}

// The state of the end as expectations: each sound's control variable, and each variable the session wrote.
std::vector<std::string> EndExpectations(const Session& s) {
    std::vector<std::string> lines;
    std::set<std::string> have;
    auto expect = [&](const std::string& name) {
        if (name.empty() || !HasVar(name) || !have.insert(name).second) return;
        lines.push_back("expect " + name + " == " + ValueText(GetVar(name)));
    };
    for (const TakenSound& sound : s.config.sounds) expect(sound.control);
    for (const auto& c : s.continuous) expect(c.first);
    for (const std::string& name : s.written) expect(name);
    return lines;
}

void Save(Session* s, const std::string& name, bool expectations) {
    if (!PlainSaveName(name)) {
        return Tell(s, "problem", "a scenario's name is letters, digits, '-', '_' and '.', at most 48, not " + name);
    }
    std::string file = name.size() > 4 && name.compare(name.size() - 4, 4, ".scn") == 0 ? name : name + ".scn";
    s->wav.Flush();
    char when[32] = "";
    time_t now = time(nullptr);
    strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", localtime(&now));
    std::string comment = "# panelhost studio, take " + std::to_string(s->take.number) + " (begun at " + s->takeWhy +
                          "), saved " + when + "; its render: " + SESSION_WAV + " beside it";
    std::vector<std::string> expected = expectations ? EndExpectations(*s) : std::vector<std::string>();
    std::string text = TakeScenarioText(s->take, s->frame, expected, comment);
    std::string error;
    if (!WriteWholeFile(s->folder + file, text, &error)) return Tell(s, "problem", error);
    JsonWriter j;
    j.BeginObject().Key("type").String("saved").Key("file").String(file).Key("wav").String(SESSION_WAV);
    j.Key("frames").Integer(s->frame).Key("seconds").Number(s->take.scenario.TimeOf(s->frame));
    j.Key("text").String(text).End();
    s->server.SendText(j.Text());
    printf("saved %s%s (%d frames) and %s\n", s->folder.c_str(), file.c_str(), s->frame, SESSION_WAV);
}

// A control from a page. Inside a box only what does not need the frame to
// end is done now; a mark, a save or SimConnect switched wait for it.
void Handle(Session* s, const std::string& text) {
    JsonValue message;
    std::string error;
    if (!ParseJson(text, &message, &error) || message.type != JsonValue::Object) return;
    const std::string& what = message["do"].Text();
    if (what == "set") return SetVariable(s, message["name"].Text(), message["value"].Num(NAN));
    if (what == "pause") {
        s->paused = message["on"].True();
        return Queue(s, "", s->paused ? "pause on" : "pause off");
    }
    if (what == "sound") {
        s->soundOn = message["on"].True();
        return Queue(s, "", s->soundOn ? "key KEY_SOUND_ON" : "key KEY_SOUND_OFF");
    }
    if (what == "simconnect") {
        s->settings.simConnect = message["on"].True();
        s->newTake = true;
        s->takeWhy = s->settings.simConnect ? "SimConnect connected" : "SimConnect disconnected";
        return;
    }
    if (what == "mark") {
        s->newTake = true;
        s->takeWhy = "a mark";
        return;
    }
    if (what == "save") {
        s->pendingSave = message["name"].Text().empty() ? "take-" + std::to_string(s->take.number) : message["name"].Text();
        s->pendingSaveExpect = message["expect"].True();
        return;
    }
    if (what == "watch") {
        const std::string& name = message["name"].Text();
        if (PlainVariableName(name) && s->watched.size() < MAX_WATCHED &&
            std::find(s->watched.begin(), s->watched.end(), name) == s->watched.end()) {
            s->watched.push_back(name);
        }
        return;
    }
    if (what == "ok") s->boxAnswered = true;
    if (what == "end") s->quit = true;
    if (what == "ping") {
        JsonWriter j;
        j.BeginObject().Key("type").String("pong").Key("id").Number(message["id"].Num()).Key("frame").Integer(s->frame);
        j.Key("boxOpen").Bool(s->boxOpen).End();
        s->server.SendText(j.Text());
    }
}

void TakeMessages(Session* s) {
    std::string text;
    while (s->server.NextMessage(&text)) Handle(s, text);
}

// Until `untilMs`, or at once on Ctrl-C: the page's controls taken as they come.
void WaitUntil(Session* s, double untilMs) {
    HANDLE events[3] = {s->server.MessageEvent(), QuitEvent, ParentsEvent};
    DWORD count = ParentsEvent != nullptr ? 3 : 2;
    for (;;) {
        TakeMessages(s);
        double left = untilMs - WallClockMs();
        if (left <= 0 || Quitting(*s)) return;
        WaitForMultipleObjects(count, events, FALSE, static_cast<DWORD>(left) + 1);
    }
}

// [SECTION] Boxes ------------------------------------------------------------------------

// The box stays open, the frame with it, until the page's OK (or the end).
// The module's start-up notice, which shows the parameter text at every
// start, is listed but not waited for.
void WaitForBox(const MessageBoxRecord& box) {
    Session* s = TheSession;
    if (s == nullptr || Quitting(*s)) return;
    if (FromAnsi(box.caption) == s->take.scenario.params || box.caption == s->take.scenario.params) {
        return Tell(s, "notice", FromAnsi(box.text));
    }
    s->boxOpen = true;
    s->boxAnswered = false;
    s->box = {FromAnsi(box.caption), FromAnsi(box.text), box.flags};
    s->boxSinceMs = WallClockMs();
    printf("box: %s\n", TerminalText(s->box.text).c_str());
    while (!s->boxAnswered && !Quitting(*s)) {
        SendState(s);
        WaitUntil(s, WallClockMs() + BOX_HEARTBEAT_MS);
    }
    s->boxOpen = false;
    // The frames go on from where they stood, not in a rush to catch up with the clock.
    s->startMs += WallClockMs() - s->boxSinceMs;
    SendState(s);
}

// [SECTION] The frames --------------------------------------------------------------------

void ApplyDue(Session* s) {
    std::vector<PendingStep> later;
    for (const PendingStep& p : s->pending) {
        if (p.frame > s->frame) {
            later.push_back(p);
            continue;
        }
        std::string error;
        if (!AddTakeStep(&s->take, s->frame, p.text, &error)) {
            Tell(s, "problem", error);
            continue;
        }
        ApplyStep(s->flight.get(), s->take.steps.back());
    }
    s->pending = later;
}

// What the frame rendered: to session.wav and to every page, after a header
// of the take, the frame, the rate and the channels (32-bit little-endian each).
void Stream(Session* s) {
    int64_t rendered = RenderedFrames();
    int64_t count = rendered - s->streamedFrames;
    if (count <= 0) return;
    RenderFormat format = CurrentRenderFormat();
    const std::vector<int16_t>& samples = RenderedSamples();
    size_t at = static_cast<size_t>((s->streamedFrames - RenderedSamplesFrom()) * format.channels);
    const int16_t* first = samples.data() + at;
    s->wav.Append(first, static_cast<size_t>(count));
    s->streamedFrames = rendered;
    uint32_t header[4] = {static_cast<uint32_t>(s->take.number), static_cast<uint32_t>(s->frame - 1), format.rateHz,
                          static_cast<uint32_t>(format.channels)};
    std::string bytes(reinterpret_cast<const char*>(header), sizeof(header));
    bytes.append(reinterpret_cast<const char*>(first), static_cast<size_t>(count) * format.channels * sizeof(int16_t));
    s->server.SendBinary(bytes);
}

// An edit is taken once the files stood still for a while: a file saved in
// several writes is never read half-written.
void WatchFiles(Session* s) {
    if (Changed(s->stamps).empty()) {
        s->seenSinceMs = -1;
        return;
    }
    std::vector<FileStamp> now = Stamp(ConfigFiles(s->ini));
    if (s->seenSinceMs < 0 || !SameStamps(now, s->seen)) {
        s->seen = now;
        s->seenSinceMs = WallClockMs();
        return;
    }
    if (WallClockMs() - s->seenSinceMs < EDIT_STILL_MS) return;
    s->newTake = true;
    s->takeWhy = "an edit of " + FileNameOf(Changed(s->stamps));
}

void Pace(Session* s) {
    double dueMs = s->startMs + s->frame * s->take.scenario.frameMs;
    if (WallClockMs() > dueMs + PACE_SLACK_MS) {
        s->startMs = WallClockMs() - s->frame * s->take.scenario.frameMs;
        return;
    }
    WaitUntil(s, dueMs);
}

bool Frames(Session* s, std::string* error) {
    while (!Quitting(*s)) {
        TakeMessages(s);
        if (!s->pendingSave.empty()) {
            Save(s, s->pendingSave, s->pendingSaveExpect);
            s->pendingSave.clear();
        }
        WatchFiles(s);
        if (s->newTake) {
            s->newTake = false;
            printf("take %d: %s\n", s->take.number + 1, s->takeWhy.c_str());
            if (!StartTake(s, error)) return false;
            continue;
        }
        ApplyDue(s);
        FlyFrame(s->flight.get(), s->frame);
        ++s->frame;
        Stream(s);
        SendState(s);
        Pace(s);
    }
    return true;
}

// The session's last take kept as a scenario beside its render.
void KeepSession(Session* s) {
    std::string text = TakeScenarioText(s->take, s->frame, {}, "# panelhost studio: the session's last take (" +
                                                                 s->takeWhy + "); its render: " + SESSION_WAV);
    EndTake(s);
    std::string error;
    if (!WriteWholeFile(s->folder + SESSION_SCENARIO, text, &error)) fprintf(stderr, "panelhost studio: %s\n", error.c_str());
    printf("the session's files: %s%s, %s%s\n", s->folder.c_str(), SESSION_SCENARIO, s->folder.c_str(), SESSION_WAV);
}

bool Prepare(Session* s, std::string* error) {
    s->ini = StudioIni(s->options.target, error);
    if (s->ini.empty()) return false;
    std::string ansi;
    if (!AnsiPath(s->ini, &ansi)) {
        return *error = s->ini + ": the module takes its parameter text in " + AnsiCodePageName() +
                        ", which has not all of this path's characters", false;
    }
    s->folder = FolderOfPath(s->ini) + SESSION_FOLDER + "\\";
    std::string why;
    if (!MakeFolders(s->folder, &why)) return *error = "cannot make " + s->folder + ": " + why, false;
    s->modulePath = ProgramHome() + "kx4_sound.gau";
    if (!FileThere(s->modulePath)) return *error = "no module beside panelhost: " + s->modulePath, false;
    s->settings.iniLine = "ini ..\\" + FileNameOf(s->ini);
    s->settings.rateText = s->options.rateText;
    s->settings.host = s->options.host;
    s->run.quiet = true;
    s->run.noDevice = s->options.noDevice;
    s->token = NewStudioToken();
    if (s->token.empty()) return *error = "the system gives no random numbers for the studio's token", false;
    return true;
}

}  // namespace

const char* const STUDIO_END_EVENT_VARIABLE = "KX4_STUDIO_END_EVENT";

std::string StudioIni(const std::string& target, std::string* error) {
    std::string full = FullPathOf(target.empty() ? "." : target);
    if (!IsFolder(full)) {
        if (FileThere(full)) return full;
        return *error = full + ": no such file or folder", "";
    }
    std::string folder = full.back() == '\\' || full.back() == '/' ? full : full + "\\";
    std::vector<std::string> found;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(Widen(folder + "*.ini").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found.push_back(Narrow(data.cFileName));
        } while (FindNextFileW(search, &data));
        FindClose(search);
    }
    std::sort(found.begin(), found.end());
    if (found.size() == 1) return folder + found.front();
    if (found.empty()) return *error = folder + " holds no .ini file: name the INI", "";
    std::string names;
    for (const std::string& name : found) names += (names.empty() ? "" : ", ") + name;
    *error = folder + " holds " + std::to_string(found.size()) + " INI files (" + names +
             "): name one, as panelhost studio " + folder + found.front();
    return "";
}

int RunStudio(const StudioOptions& options) {
    Session session;
    session.options = options;
    std::string error;
    if (!Prepare(&session, &error)) {
        fprintf(stderr, "panelhost studio: %s\n", error.c_str());
        return 2;
    }
    EnsureMainWindow();
    if (!session.server.Start(options.port, session.token, session.folder, STUDIO_PAGE, &error)) {
        fprintf(stderr, "panelhost studio: %s\n", error.c_str());
        return 2;
    }
    QuitEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ParentsEvent = InheritedEndEvent();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    TheSession = &session;
    SetBoxWait(WaitForBox);
    printf("panelhost studio: %s with %s\n", session.ini.c_str(), session.modulePath.c_str());
    printf("session folder: %s\n", session.folder.c_str());
    printf("open http://127.0.0.1:%d/?token=%s (Ctrl-C ends)\n", session.server.Port(), session.token.c_str());
    fflush(stdout);
    bool flown = StartTake(&session, &error) && Frames(&session, &error);
    if (!flown) fprintf(stderr, "panelhost studio: %s\n", error.c_str());
    KeepSession(&session);
    SetBoxWait(nullptr);
    TheSession = nullptr;
    session.server.Stop();
    session.module.Unload();
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    return flown ? 0 : 2;
}

}  // namespace panelhost
