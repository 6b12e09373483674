// Benchmarks of the real sound module in panelhost. Each figure is a ratio
// against a floor measured side by side in the same run, so it means the
// same on any machine:
//  1. a steady tick with 10, 100 and 1000 sounds against the host calls it
//     cannot avoid, made again by a bare loop through the same function table,
//     in panelhost's own host and in one whose variable calls cost what a
//     simulator's do (array_host.h);
//  2. DirectSound calls of a steady tick with every sound loaded and at rest;
//  3. the tick that starts a big sound for the first time (1 MB, 16 MB)
//     against a bulk mmioRead of the same "data" chunk, the buffer's lock and
//     one copy into it;
//  5. the memory of loaded sounds against their files' sample bytes;
//  6. the configuration load against reading the file's six sections, and
//     its growth from 100 sounds to 1000; read key by key, against the same
//     profile reads made by a bare loop;
// 10. live reload: the steady tick of 1000 sounds with the watching on
//     against the same tick with it off; the file checks of the busiest tick
//     of 1000 sounds on 1000 files; the reload of an edited 1000-sound INI
//     against the first load of the same file;
// 15. a recorded flight: the tick of 100 looping sounds whose volume, pan
//     and rate variables move at every frame, with RecordFlight on against
//     the same tick with it off, and the bytes a minute of it writes;
//  and the memory after many stop/start cycles against after the first.
// (Goal 4 is Tarnwing's, in systems_module_bench.)
#include <windows.h>
#include <dsound.h>
#include <mmsystem.h>

#include <stdio.h>
#include <stdlib.h>  // malloc, free
#include <string.h>

#include <string>
#include <vector>

#include "array_host.h"
#include "bench_support.h"
#include "directsound/fake_dsound.h"
#include "gauge_host/panel_host.h"

using namespace panelhost;
using bench::Ratio;

namespace {

// [SECTION] Files ----------------------------------------------------------------

std::string Folder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "kx4_bench_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::vector<std::string> written;  // removed at the end

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    written.push_back(path);
}

std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// 16-bit stereo at 44100 Hz with `dataBytes` of samples (a sawtooth).
std::string Wave(uint32_t dataBytes, uint32_t rateHz = 44100, uint16_t channels = 2) {
    std::string samples(dataBytes, '\0');
    for (uint32_t i = 0; i < dataBytes; ++i) samples[i] = static_cast<char>((i * 7) & 0xFF);
    uint16_t align = static_cast<uint16_t>(channels * 2);
    std::string fmt = Le(1, 2) + Le(channels, 2) + Le(rateHz, 4) + Le(rateHz * align, 4) + Le(align, 2) + Le(16, 2);
    std::string body = "WAVEfmt " + Le(16, 4) + fmt + "data" + Le(dataBytes, 4) + samples;
    return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

std::string Index(int i) {
    char index[8];
    snprintf(index, sizeof(index), i < 10 ? "0%d" : "%d", i);
    return index;
}

// count sounds on one file, each with volume, pan and rate variables;
// `config` goes into section "Config".
std::string IniText(int count, const std::string& config = "") {
    std::string ini = "[Config]\nMaxSounds=" + std::to_string(count) + "\n" + config + "[Sounds]\n";
    std::string lvars = "[Volume_Variables]\n", pans = "[Pan_Variables]\n", rates = "[Frequency_Variables]\n";
    for (int i = 0; i < count; ++i) {
        ini += "Sound" + Index(i) + "=tone.wav,-600\n";
        lvars += "Lvar" + Index(i) + "=vol_" + Index(i) + "\n";
        pans += "Lvar" + Index(i) + "=pan_" + Index(i) + "\n";
        rates += "Lvar" + Index(i) + "=rate_" + Index(i) + "\n";
    }
    return ini + lvars + pans + rates;
}

std::string ControlOf(int i) { return "kvz_xml_id_" + Index(i); }

// [SECTION] The module in the host ---------------------------------------------------

struct Run {
    GaugeModule module;
    std::string ini;
    bool arrayHost = false;  // the module's variable calls go to bench::ArrayHostTable

    // fake: the host's recording DirectSound, so that its calls can be counted.
    bool Start(const std::string& iniPath, bool fake) {
        ResetHost();
        bench::ResetArrayHost();
        ini = iniPath;
        if (!module.Load(bench::BinFolder() + "kx4_sound.gau", TimerMode::HostClock)) return false;
        if (arrayHost) bench::UseArrayHost(module.Handle());
        if (fake) UseFakeDirectSound(module.Handle());
        module.SetParameters(ini.c_str());
        module.Start();
        module.Install();
        return true;
    }
    // Loaded and running: the first tick loads the file, the second brings
    // the devices up.
    bool StartRunning(const std::string& iniPath, bool fake) {
        if (!Start(iniPath, fake)) return false;
        module.Frame();
        module.Frame();
        return true;
    }
    // One tick: the service before an update, with the simulation clock
    // moving as in flight (a clock that stands still reads as a pause, which
    // silences every sound).
    void Tick() {
        SetSimTime(SimTime() + 0.05);
        module.Service(PANEL_SERVICE_PRE_UPDATE);
    }
    void SetVariable(const std::string& name, double value) {
        if (arrayHost) {
            bench::SetArrayVar(name, value);
        } else {
            SetVar(name, value);
        }
    }
    void Stop() {
        module.Stop();
        module.Unload();
    }
};

// [SECTION] 1 and 2: the steady tick ----------------------------------------------------

// Ticks against the replay of the host calls one of them made, through the
// same function table.
Ratio SteadyTick(Run& run, int ticksPerRound) {
    std::vector<bench::HostCall> calls;
    PANELS* table = FunctionTable();
    if (run.arrayHost) {
        table = bench::ArrayHostTable();
        bench::RecordArrayHostCalls(&calls);
        run.Tick();
        bench::RecordArrayHostCalls(nullptr);
    } else {
        ClearCalls();
        run.Tick();
        calls = bench::RecordedHostCalls();
    }
    if (!bench::ReplayableHostCalls(calls)) return Ratio();
    MODULE_VAR tokenVar = {};
    tokenVar.id = TOKEN_VAR_SIM_TIME;
    reinterpret_cast<INITIALIZE_VAR_FN>(PanelsEntrySlot(table, PANELS_INITIALIZE_VAR))(&tokenVar);
    Ratio ratio = bench::Measure(
        301,  // rounds, the fastest of each kept
        [&] {
            for (int i = 0; i < ticksPerRound; ++i) run.Tick();
        },
        [&] {
            for (int i = 0; i < ticksPerRound; ++i) {
                SetSimTime(SimTime() + 0.05);
                bench::ReplayHostCalls(calls, &tokenVar, table);
            }
        },
        [] { ClearCalls(); });
    ratio.work /= ticksPerRound;
    ratio.floor /= ticksPerRound;
    return ratio;
}

// In panelhost's own host every variable call is recorded and finds its name
// through a case-insensitive index, which makes the floor dear; the array
// host's calls cost what a simulator's do, so the module's own share shows.
void SteadyTicksIn(const std::string& folder, int count, bool arrayHost) {
    std::string ini = folder + "\\sounds" + std::to_string(count) + ".ini";
    Run run;
    run.arrayHost = arrayHost;
    if (!run.StartRunning(ini, true)) {
        printf("the module did not load: %s\n", run.module.LoadError().c_str());
        return;
    }
    int ticks = count >= 1000 ? 1 : count >= 100 ? 10 : 100;
    // The goal is set at 1000 sounds; the smaller tables show how the cost grows.
    const double goal = count == 1000 ? 1.3 : 0;
    const std::string host = arrayHost ? ", array host" : "";
    const std::string what = "1. steady tick, " + std::to_string(count) + " sounds ";
    bench::Report(what + "never loaded" + host, SteadyTick(run, ticks), goal);

    for (int i = 0; i < count; ++i) run.SetVariable(ControlOf(i), 12);  // preload every sound: it then shows 0
    run.Tick();
    run.Tick();  // the first 0 stops and rewinds each
    ResetFakeDirectSound();
    const int frames = 20;
    for (int i = 0; i < frames; ++i) run.Tick();
    double dsPerSound = static_cast<double>(DsCalls().size()) / frames / count;
    bench::Report(what + "loaded and at rest" + host, SteadyTick(run, ticks), goal);
    if (!arrayHost) {
        printf("2. steady tick, %4d sounds at rest: %.2f DirectSound calls per sound and tick (goal 0%s)\n", count,
               dsPerSound, dsPerSound == 0 ? "" : ", NOT MET");
    }
    run.Stop();
}

void SteadyTicks(const std::string& folder) {
    for (int count : {10, 100, 1000}) {
        SteadyTicksIn(folder, count, false);
        SteadyTicksIn(folder, count, true);
    }
}

// [SECTION] 3: the first load of a big sound -------------------------------------------------

// The floor: the file open at its "data" chunk and the buffer made (outside
// the clock), then one bulk read of the chunk, the lock and one copy. The
// part left outside is timed too (`setUp`): the tick does it as well, and
// at 1 MB it is a good share of the whole.
double BulkReadFloor(const std::string& path, IDirectSound* device, double* setUp) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        double setUpStart = bench::Now();
        MMIOINFO info = {};
        HMMIO file = mmioOpenA(const_cast<char*>(path.c_str()), &info, MMIO_ALLOCBUF | MMIO_READ);
        if (file == nullptr) return 0;
        MMCKINFO riff = {}, data = {};
        mmioDescend(file, &riff, nullptr, 0);
        MMCKINFO fmt = {};
        fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
        mmioDescend(file, &fmt, &riff, MMIO_FINDCHUNK);
        WAVEFORMATEX format = {};
        mmioRead(file, reinterpret_cast<HPSTR>(&format), 16);
        mmioAscend(file, &fmt, 0);
        data.ckid = mmioFOURCC('d', 'a', 't', 'a');
        mmioDescend(file, &data, &riff, MMIO_FINDCHUNK);
        DSBUFFERDESC description = {};
        description.dwSize = sizeof(description);
        description.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCSOFTWARE;
        description.dwBufferBytes = data.cksize;
        description.lpwfxFormat = &format;
        IDirectSoundBuffer* buffer = nullptr;
        if (device->CreateSoundBuffer(&description, &buffer, nullptr) != DS_OK) {
            mmioClose(file, 0);
            return 0;
        }

        double start = bench::Now();
        if (start - setUpStart < *setUp) *setUp = start - setUpStart;
        // malloc, not a vector: a zero-filled block would add a pass of its own.
        char* block = static_cast<char*>(malloc(data.cksize));
        mmioRead(file, block, static_cast<LONG>(data.cksize));
        void* region = nullptr;
        DWORD regionBytes = 0;
        buffer->Lock(0, data.cksize, &region, &regionBytes, nullptr, nullptr, 0);
        memcpy(region, block, regionBytes);
        buffer->Unlock(region, regionBytes, nullptr, 0);
        free(block);
        double seconds = bench::Now() - start;

        buffer->Release();
        mmioClose(file, 0);
        if (seconds < best) best = seconds;
    }
    return best;
}

double FirstLoadTick(const std::string& ini) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        Run run;
        if (!run.StartRunning(ini, false)) return 0;
        SetVar(ControlOf(0), 1);
        double start = bench::Now();
        run.Tick();
        double seconds = bench::Now() - start;
        bool playing = GetVar(ControlOf(0)) == 1 && MessageBoxes().empty();
        run.Stop();
        if (!playing) {
            printf("  (the big sound did not start)\n");
            return 0;
        }
        if (seconds < best) best = seconds;
    }
    return best;
}

void FirstLoads(const std::string& folder) {
    IDirectSound* device = nullptr;
    if (DirectSoundCreate(nullptr, &device, nullptr) != DS_OK) {
        printf("3. no DirectSound device for the floor\n");
        return;
    }
    device->SetCooperativeLevel(EnsureMainWindow(), DSSCL_PRIORITY);
    for (uint32_t megabytes : {1u, 16u}) {
        std::string name = "big" + std::to_string(megabytes) + ".wav";
        WriteFile(folder + "\\" + name, Wave(megabytes << 20));
        std::string ini = folder + "\\" + "big" + std::to_string(megabytes) + ".ini";
        WriteFile(ini, "[Config]\nMaxSounds=1\n[Sounds]\nSound00=" + name + "\n");
        Ratio ratio;
        ratio.floor = 1e30;
        ratio.work = 1e30;
        double setUp = 1e30;
        for (int round = 0; round < 3; ++round) {
            double floor = BulkReadFloor(folder + "\\" + name, device, &setUp);
            double work = FirstLoadTick(ini);
            if (floor < ratio.floor) ratio.floor = floor;
            if (work < ratio.work) ratio.work = work;
        }
        bench::Report("3. first start of a " + std::to_string(megabytes) + " MB sound", ratio, 1.2, 1e-3, "ms");
        printf("   left outside the floor, done by the tick too: opening the file and making the buffer, %.1f ms\n",
               setUp * 1e3);
    }
    device->Release();
}

// [SECTION] 5: memory of loaded sounds ---------------------------------------------------------

void LoadedMemory(const std::string& folder) {
    const int files = 4, entries = 40;
    const uint32_t fileBytes = 4u << 20;
    std::string ini = "[Config]\nMaxSounds=" + std::to_string(entries) + "\n[Sounds]\n";
    for (int f = 0; f < files; ++f) WriteFile(folder + "\\mem" + std::to_string(f) + ".wav", Wave(fileBytes));
    for (int i = 0; i < entries; ++i) ini += "Sound" + Index(i) + "=mem" + std::to_string(i % files) + ".wav\n";
    WriteFile(folder + "\\memory.ini", ini);

    Run run;
    if (!run.StartRunning(folder + "\\memory.ini", false)) return;
    run.Tick();
    SIZE_T before = bench::PagefileUsage();
    for (int i = 0; i < entries; ++i) SetVar(ControlOf(i), 12);
    run.Tick();
    run.Tick();
    SIZE_T after = bench::PagefileUsage();
    double samples = static_cast<double>(files) * fileBytes;
    double grown = static_cast<double>(after) - static_cast<double>(before);
    double goal = 1.1 + (1 << 20) / samples;
    printf("%-58s %6.3fx  (%.1f MB for %.1f MB of samples; goal <= %.3fx, 1.1x + 1 MB%s)\n",
           ("5. memory, " + std::to_string(entries) + " sounds over " + std::to_string(files) + " files").c_str(),
           grown / samples, grown / (1 << 20), samples / (1 << 20), goal, grown / samples <= goal ? "" : ", NOT MET");
    run.Stop();
}

// [SECTION] 6: the configuration load --------------------------------------------------------------

// The floor of a load: the file's six sections read once each, as the module
// reads them (GetPrivateProfileSectionA, into room of the file's size).
double SixSections(const std::string& ini) {
    static const char* const sections[] = {"Config",           "Sounds",        "LVars",
                                           "Volume_Variables", "Pan_Variables", "Frequency_Variables"};
    WIN32_FILE_ATTRIBUTE_DATA file = {};
    GetFileAttributesExA(ini.c_str(), GetFileExInfoStandard, &file);
    std::vector<char> buffer(file.nFileSizeLow + 64);
    return bench::Fastest(1, [&] {
        for (const char* section : sections) {
            GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), ini.c_str());
        }
    });
}

bool IsVariableCall(int entry) {
    return entry == PANELS_CHECK_NAMED_VARIABLE || entry == PANELS_REGISTER_NAMED_VARIABLE ||
           entry == PANELS_GET_NAMED_VARIABLE_VALUE || entry == PANELS_SET_NAMED_VARIABLE_VALUE;
}

// The load (the tick that locates and reads the file) in the array host,
// against the six sections; the load's variable calls made again by a bare
// loop on a host that holds no variable yet.
Ratio SectionLoad(const std::string& ini, double* hostCallSeconds) {
    std::vector<bench::HostCall> calls, variableCalls;
    Run recorded;
    recorded.arrayHost = true;
    recorded.Start(ini, true);
    bench::RecordArrayHostCalls(&calls);
    recorded.module.Frame();
    bench::RecordArrayHostCalls(nullptr);
    recorded.Stop();
    for (const bench::HostCall& call : calls) {
        if (IsVariableCall(call.entry)) variableCalls.push_back(call);
    }
    MODULE_VAR tokenVar = {};
    PANELS* table = bench::ArrayHostTable();
    *hostCallSeconds = bench::Fastest(
        5, [&] { bench::ReplayHostCalls(variableCalls, &tokenVar, table); }, [] { bench::ResetArrayHost(); });

    Ratio ratio{1e30, 1e30};
    for (int round = 0; round < 15; ++round) {
        Run run;
        run.arrayHost = true;
        run.Start(ini, true);
        double start = bench::Now();
        run.module.Frame();  // the load
        double work = bench::Now() - start;
        run.Stop();
        double floor = SixSections(ini);
        if (work < ratio.work) ratio.work = work;
        if (floor < ratio.floor) ratio.floor = floor;
    }
    return ratio;
}

// Read key by key (a file whose sections cannot tell): the profile reads of
// one load, recorded, and made again by a bare loop.
struct ProfileRead {
    bool integer;
    std::string section, key, fallback, file;
    DWORD sizeBytes;
    INT intFallback;
};

std::vector<ProfileRead>& ProfileReads() {
    static std::vector<ProfileRead> reads;
    return reads;
}

DWORD WINAPI RecordString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size, LPCSTR file) {
    ProfileReads().push_back({false, section ? section : "", key ? key : "", fallback ? fallback : "", file, size, 0});
    return GetPrivateProfileStringA(section, key, fallback, out, size, file);
}

UINT WINAPI RecordInt(LPCSTR section, LPCSTR key, INT fallback, LPCSTR file) {
    ProfileReads().push_back({true, section, key, "", file, 0, fallback});
    return GetPrivateProfileIntA(section, key, fallback, file);
}

std::vector<ProfileRead> RecordKeyByKeyLoad(const std::string& ini) {
    ProfileReads().clear();
    Run run;
    run.Start(ini, true);
    ReadKeyByKey(run.module.Handle(), true);
    PatchImport(run.module.Handle(), "kernel32.dll", "GetPrivateProfileStringA", reinterpret_cast<void*>(RecordString));
    PatchImport(run.module.Handle(), "kernel32.dll", "GetPrivateProfileIntA", reinterpret_cast<void*>(RecordInt));
    run.module.Frame();
    run.Stop();
    return ProfileReads();
}

void ReplayReads(const std::vector<ProfileRead>& reads) {
    char value[512];
    for (const ProfileRead& r : reads) {
        if (r.integer) {
            GetPrivateProfileIntA(r.section.c_str(), r.key.c_str(), r.intFallback, r.file.c_str());
        } else {
            GetPrivateProfileStringA(r.section.c_str(), r.key.c_str(), r.fallback.c_str(), value,
                                     r.sizeBytes < sizeof(value) ? r.sizeBytes : sizeof(value), r.file.c_str());
        }
    }
}

Ratio KeyByKeyLoad(const std::string& ini) {
    std::vector<ProfileRead> reads = RecordKeyByKeyLoad(ini);
    Ratio ratio{1e30, 1e30};
    for (int round = 0; round < 7; ++round) {
        Run run;
        run.Start(ini, true);
        ReadKeyByKey(run.module.Handle(), true);
        double start = bench::Now();
        run.module.Frame();  // the load
        double work = bench::Now() - start;
        run.Stop();
        double floor = bench::Fastest(1, [&] { ReplayReads(reads); });
        if (work < ratio.work) ratio.work = work;
        if (floor < ratio.floor) ratio.floor = floor;
    }
    return ratio;
}

void ConfigLoads(const std::string& folder) {
    double hostCalls100 = 0, hostCalls1000 = 0;
    Ratio hundred = SectionLoad(folder + "\\sounds100.ini", &hostCalls100);
    Ratio thousand = SectionLoad(folder + "\\sounds1000.ini", &hostCalls1000);
    bench::Report("6. configuration load, 100 sounds, array host", hundred, 0, 1e-3, "ms");
    printf("   of which the host's variable calls, made again by a bare loop: %.2f ms\n", hostCalls100 * 1e3);
    bench::Report("6. configuration load, 1000 sounds, array host", thousand, 2.0, 1e-3, "ms");
    printf("   of which the host's variable calls, made again by a bare loop: %.2f ms; beyond them and the floor,\n"
           "   the module's own work on the table and its first touch of the table's memory: %.2f ms\n",
           hostCalls1000 * 1e3, (thousand.work - thousand.floor - hostCalls1000) * 1e3);
    double growth = thousand.work / hundred.work;
    printf("   the load's growth, 1000 sounds against 100: %.1f times (goal <= 12%s; the floor's own: %.1f)\n", growth,
           growth <= 12 ? "" : ", NOT MET", thousand.floor / hundred.floor);
    bench::Report("6. configuration load read key by key, 100 sounds", KeyByKeyLoad(folder + "\\sounds100.ini"), 1.1,
                  1e-3, "ms");
    bench::Report("6. configuration load read key by key, 1000 sounds", KeyByKeyLoad(folder + "\\sounds1000.ini"),
                  1.1, 1e-3, "ms");
    printf("   (against the same profile reads made by a bare loop: a file whose sections cannot tell)\n");
}

// [SECTION] Memory over stop/start cycles ------------------------------------------------------

void StopStartCycles(const std::string& folder) {
    // One load, as in a simulator session: the host stops and starts the
    // module again (a new flight) many times.
    Run run;
    run.StartRunning(folder + "\\sounds100.ini", true);
    auto cycle = [&run]() {
        run.module.Stop();
        ClearCalls();
        ClearVarWrites();
        run.module.Start();
        run.module.Install();
        run.module.Frame();
        run.module.Frame();
    };
    cycle();
    SIZE_T after1 = bench::PagefileUsage();
    for (int i = 0; i < 50; ++i) cycle();
    SIZE_T after51 = bench::PagefileUsage();
    printf("memory after 51 stop/start cycles against after 1: %.3f (%+.2f MB)\n",
           static_cast<double>(after51) / static_cast<double>(after1),
           (static_cast<double>(after51) - static_cast<double>(after1)) / (1 << 20));
    run.Stop();
}

// [SECTION] 7: live reload ----------------------------------------------------------------

// The module's looks at files (GetFileAttributesExA, the watcher's one call),
// counted by the bench through its import, and their paths.
std::vector<std::string>& Looks() {
    static std::vector<std::string> looks;
    return looks;
}

BOOL WINAPI CountedLook(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
    Looks().push_back(path);
    return GetFileAttributesExA(path, level, data);
}

size_t LooksAt(const std::string& path) {
    size_t count = 0;
    for (const std::string& look : Looks()) count += look == path ? 1 : 0;
    return count;
}

enum { ROUND_TICKS = 18 };  // the ticks in which the module looks at every file once

// Seconds of each of the 18 ticks of a round of looks, the fastest of
// `rounds` rounds, in a run of the file at rest (every sound preloaded when
// `loaded`), in panelhost's host or the array host.
std::vector<double> RoundOfTicks(const std::string& ini, bool loaded, int rounds, bool arrayHost = false) {
    std::vector<double> best(ROUND_TICKS, 1e30);
    Run run;
    run.arrayHost = arrayHost;
    if (!run.StartRunning(ini, true)) return best;
    if (loaded) {
        for (int i = 0; i < 1000; ++i) run.SetVariable(ControlOf(i), 12);
        run.Tick();
        run.Tick();
    }
    for (int round = 0; round < rounds; ++round) {
        for (int tick = 0; tick < ROUND_TICKS; ++tick) {
            ClearCalls();
            double start = bench::Now();
            run.Tick();
            double seconds = bench::Now() - start;
            if (seconds < best[tick]) best[tick] = seconds;
        }
    }
    run.Stop();
    return best;
}

double Sum(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum;
}

// 7a. The same tick with the watching on and off, in alternating runs: the
// tick of figure 1 (1000 sounds on one file, loaded and at rest), over a
// whole round of looks.
void LiveSteadyTick(const std::string& off, const std::string& on) {
    for (bool arrayHost : {false, true}) {
        Ratio ratio{1e30, 1e30};
        for (int run = 0; run < 4; ++run) {
            double floor = Sum(RoundOfTicks(off, true, 20, arrayHost)) / ROUND_TICKS;
            double work = Sum(RoundOfTicks(on, true, 20, arrayHost)) / ROUND_TICKS;
            if (floor < ratio.floor) ratio.floor = floor;
            if (work < ratio.work) ratio.work = work;
        }
        bench::Report(std::string("10. steady tick, 1000 sounds on 1 file, LiveReload=1") + (arrayHost ? ", array host" : ""), ratio,
                      1.05);
    }
}

// 7b. 1000 sounds on 1000 files: 1001 files to look at, 55 or 56 at each
// tick. The looks of a tick are what it costs more than the same tick with
// the watching off; the busiest tick counts.
void LiveFileChecks(const std::string& folder) {
    std::string sounds = "[Sounds]\n";
    for (int i = 0; i < 1000; ++i) {
        std::string name = "f" + std::to_string(i) + ".wav";
        WriteFile(folder + "\\" + name, Wave(64, 22050, 1));
        sounds += "Sound" + Index(i) + "=" + name + "\n";
    }
    std::string off = folder + "\\files1000.ini", on = folder + "\\files1000_live.ini";
    WriteFile(off, "[Config]\nMaxSounds=1000\n" + sounds);
    WriteFile(on, "[Config]\nMaxSounds=1000\nLiveReload=1\n" + sounds);
    std::vector<double> floor(ROUND_TICKS, 1e30), work(ROUND_TICKS, 1e30);
    for (int run = 0; run < 3; ++run) {
        std::vector<double> f = RoundOfTicks(off, false, 10), w = RoundOfTicks(on, false, 10);
        for (int t = 0; t < ROUND_TICKS; ++t) {
            if (f[t] < floor[t]) floor[t] = f[t];
            if (w[t] < work[t]) work[t] = w[t];
        }
    }
    double fastestOff = 1e30, busiest = 0;
    for (double f : floor) fastestOff = f < fastestOff ? f : fastestOff;
    for (double w : work) busiest = w - fastestOff > busiest ? w - fastestOff : busiest;
    printf("%-58s %6.3f ms (goal <= 1 ms%s)\n", "10. file checks of the busiest tick, 1000 sounds on 1000 files", busiest * 1e3,
           busiest <= 1e-3 ? "" : ", NOT MET");
    bench::Report("   the tick with them, against the same tick with LiveReload=0", Ratio{Sum(work), Sum(floor)}, 0);
}

// The tick that reloads the edited file, the edit made `secondsBefore` ahead
// of it: the module looks at it once (and sees it changed), the time passes,
// and the next look (a round later) finds it still and reloads it.
double ReloadTick(Run& run, const std::string& ini, const std::string& text, DWORD secondsBefore) {
    PatchImport(run.module.Handle(), "kernel32.dll", "GetFileAttributesExA", reinterpret_cast<void*>(CountedLook));
    Looks().clear();
    FILE* f = fopen(ini.c_str(), "wb");
    if (f == nullptr) return 0;
    std::string edited = text + "; edited\n";
    fwrite(edited.data(), 1, edited.size(), f);
    fclose(f);
    for (int tick = 0; tick < ROUND_TICKS && LooksAt(ini) == 0; ++tick) run.Tick();
    Sleep(secondsBefore * 1000);
    double seconds = 0;
    for (int tick = 0; tick < ROUND_TICKS && LooksAt(ini) == 1; ++tick) {
        double start = bench::Now();
        run.Tick();
        seconds = bench::Now() - start;
    }
    return LooksAt(ini) >= 2 ? seconds : 0;  // the reload looks at its files again
}

// 7c. The reload against the first load of the same file (one file a round,
// aged like the others before its first load). In flight the reload comes a
// second or two after the save, while Wine still reads a file changed in the
// last seconds afresh at every profile call; the edit aged 5 s shows what
// that costs.
void LiveReloadStall(const std::vector<std::string>& files, const std::string& text) {
    Ratio inFlight{1e30, 1e30}, aged{1e30, 1e30};
    for (size_t round = 0; round < files.size(); ++round) {
        Run run;
        run.Start(files[round], true);
        double start = bench::Now();
        run.module.Frame();  // the first load
        double first = bench::Now() - start;
        run.module.Frame();
        bool last = round + 1 == files.size();
        double reload = ReloadTick(run, files[round], text, last ? 5 : 1);
        run.Stop();
        if (reload == 0) {
            printf("10. the edited file was not reloaded\n");
            return;
        }
        Ratio& ratio = last ? aged : inFlight;
        if (first < ratio.floor) ratio.floor = first;
        if (reload < ratio.work) ratio.work = reload;
    }
    bench::Report("10. reload of an edited 1000-sound INI, 1 s after the edit", inFlight, 1.0, 1e-3, "ms");
    printf("   (against the first load of the same file)\n");
    bench::Report("   the same, the edit aged 5 s", aged, 0, 1e-3, "ms");
}

// [SECTION] 15: a recorded flight ----------------------------------------------------------

enum { RECORDED_SOUNDS = 100, FRAMES_A_MINUTE = 18 * 60 };

// What the panel writes before frame `frame`: every sound's volume, pan and
// rate moved, each a whole number as a gauge's usually is.
void MoveEverySound(Run& run, int frame) {
    for (int i = 0; i < RECORDED_SOUNDS; ++i) {
        run.SetVariable("vol_" + Index(i), -((frame + i) % 2000));
        run.SetVariable("pan_" + Index(i), (frame * 37 + i) % 20000 - 10000);
        run.SetVariable("rate_" + Index(i), 11025 + (frame + i) % 5000);
    }
}

// Seconds of each round of 18 ticks (a round holds one write of the
// recording), the fastest of `rounds`, of 100 looping sounds moving at
// every frame; the recording's bytes, and the frames it holds, where `ini`
// records one.
double MovingRound(const std::string& ini, bool arrayHost, int rounds, int* frames) {
    Run run;
    run.arrayHost = arrayHost;
    if (!run.StartRunning(ini, true)) return 0;
    for (int i = 0; i < RECORDED_SOUNDS; ++i) run.SetVariable(ControlOf(i), 2);
    run.Tick();
    run.Tick();
    double best = 1e30;
    int frame = 0;
    for (int round = 0; round < rounds; ++round) {
        double seconds = 0;
        for (int tick = 0; tick < ROUND_TICKS; ++tick, ++frame) {
            MoveEverySound(run, frame);
            ClearCalls();
            double start = bench::Now();
            run.Tick();
            seconds += bench::Now() - start;
        }
        ResetFakeDirectSound();  // its record of calls, which a long run would grow
        if (seconds < best) best = seconds;
    }
    run.Stop();
    *frames = frame + 2;
    return best;
}

void RecordedFlight(const std::string& folder) {
    std::string off = folder + "\\moving100.ini", on = folder + "\\moving100_recorded.ini";
    std::string recording = folder + "\\moving100.scn";
    WriteFile(off, IniText(RECORDED_SOUNDS));
    WriteFile(on, IniText(RECORDED_SOUNDS, "RecordFlight=moving100.scn\n"));
    written.push_back(recording);
    for (bool arrayHost : {false, true}) {
        Ratio ratio{1e30, 1e30};
        int frames = 0;
        for (int run = 0; run < 4; ++run) {
            double floor = MovingRound(off, arrayHost, 20, &frames) / ROUND_TICKS;
            double work = MovingRound(on, arrayHost, 20, &frames) / ROUND_TICKS;
            if (floor < ratio.floor) ratio.floor = floor;
            if (work < ratio.work) ratio.work = work;
        }
        bench::Report(std::string("15. tick of 100 sounds moving every frame, RecordFlight on") + (arrayHost ? ", array host" : ""),
                      ratio, 1.05);
        if (arrayHost) continue;
        WIN32_FILE_ATTRIBUTE_DATA file = {};
        double bytes = GetFileAttributesExA(recording.c_str(), GetFileExInfoStandard, &file) ? file.nFileSizeLow : 0;
        printf("   it writes %.1f MB a minute (%.0f bytes a frame, 3 variables of 100 sounds; 18 frames a second)\n",
               bytes / frames * FRAMES_A_MINUTE / (1 << 20), bytes / frames);
    }
}

}  // namespace

// Without arguments every figure; otherwise only the parts named
// (tick, start, memory, load, cycles, live, record), for a quick look at one of them.
int main(int argc, char** argv) {
    auto wanted = [&](const char* part) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i) {
            if (strcmp(argv[i], part) == 0) return true;
        }
        return false;
    };
    EnsureMainWindow();
    std::string folder = Folder();
    WriteFile(folder + "\\tone.wav", Wave(4410, 22050, 1));
    for (int count : {10, 100, 1000}) WriteFile(folder + "\\sounds" + std::to_string(count) + ".ini", IniText(count));
    std::string live = IniText(1000, "LiveReload=1\n");
    WriteFile(folder + "\\live1000.ini", live);
    std::vector<std::string> reloaded;
    for (int round = 0; round < 4; ++round) {
        reloaded.push_back(folder + "\\reload1000_" + std::to_string(round) + ".ini");
        WriteFile(reloaded.back(), live);
    }
    // The profile API re-reads a file that changed in the last seconds at
    // every call; let them age so that the load is measured as a user sees it.
    Sleep(3000);

    if (wanted("tick")) SteadyTicks(folder);
    if (wanted("start")) FirstLoads(folder);
    if (wanted("memory")) LoadedMemory(folder);
    if (wanted("load")) ConfigLoads(folder);
    if (wanted("cycles")) StopStartCycles(folder);
    if (wanted("live")) {
        LiveSteadyTick(folder + "\\sounds1000.ini", folder + "\\live1000.ini");
        LiveReloadStall(reloaded, live);
        LiveFileChecks(folder);
    }
    if (wanted("record")) RecordedFlight(folder);

    for (const std::string& path : written) DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
    return 0;
}
