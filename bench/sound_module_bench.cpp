// Benchmarks of the real sound module in panelhost. Each prints ratios
// measured within one run, so the numbers mean the same on any machine:
//  * a tick's cost per configured sound (1000 idle sounds against 10);
//  * host calls of a tick with steady continuous variables, per variable
//    (the design: one read each, no DirectSound call);
//  * the configuration load's cost per sound (1000 sounds against 100);
//  * the process's memory after many stop/start cycles against after the first.
#include <windows.h>
#include <psapi.h>

#include <stdio.h>

#include <string>

#include "directsound/fake_dsound.h"
#include "panel_host.h"

using namespace panelhost;

namespace {

std::string BinFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string Folder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "kx4_bench_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string ShortWave() {
    std::string samples(2205 * 2, '\0');
    std::string fmt = Le(1, 2) + Le(1, 2) + Le(22050, 4) + Le(44100, 4) + Le(2, 2) + Le(16, 2);
    std::string body = "WAVEfmt " + Le(16, 4) + fmt + "data" + Le(static_cast<uint32_t>(samples.size()), 4) + samples;
    return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

// count sounds on one file, each with volume, pan and rate variables.
std::string IniText(int count) {
    std::string ini = "[Config]\nMaxSounds=" + std::to_string(count) + "\n[Sounds]\n";
    std::string lvars = "[Volume_Variables]\n", pans = "[Pan_Variables]\n", rates = "[Frequency_Variables]\n";
    for (int i = 0; i < count; ++i) {
        char index[8];
        snprintf(index, sizeof(index), i < 10 ? "0%d" : "%d", i);
        ini += std::string("Sound") + index + "=tone.wav,-600\n";
        lvars += std::string("Lvar") + index + "=vol_" + index + "\n";
        pans += std::string("Lvar") + index + "=pan_" + index + "\n";
        rates += std::string("Lvar") + index + "=rate_" + index + "\n";
    }
    return ini + lvars + pans + rates;
}

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

struct Run {
    GaugeModule module;
    std::string ini;

    bool Start(const std::string& iniPath) {
        ResetHost();
        ini = iniPath;
        if (!module.Load(BinFolder() + "kx4_sound.gau", TimerMode::HostClock)) return false;
        UseFakeDirectSound(module.Handle());
        module.SetParameters(ini.c_str());
        module.Start();
        module.Install();
        return true;
    }
    void Stop() {
        module.Stop();
        module.Unload();
    }
};

// Seconds of one frame, averaged over frames, with every sound idle.
double FrameSeconds(const std::string& ini, int frames) {
    Run run;
    if (!run.Start(ini)) return 0;
    run.module.Frame();
    run.module.Frame();
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    for (int i = 0; i < frames; ++i) run.module.Frame();
    QueryPerformanceCounter(&b);
    run.Stop();
    return Seconds(a, b) / frames;
}

double LoadSeconds(const std::string& ini) {
    Run run;
    if (!run.Start(ini)) return 0;
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    run.module.Frame();  // the load
    QueryPerformanceCounter(&b);
    run.Stop();
    return Seconds(a, b);
}

SIZE_T PagefileUsage() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

}  // namespace

int main() {
    EnsureMainWindow();
    std::string folder = Folder();
    WriteFile(folder + "\\tone.wav", ShortWave());
    std::string small = folder + "\\small.ini", medium = folder + "\\medium.ini", large = folder + "\\large.ini";
    WriteFile(small, IniText(10));
    WriteFile(medium, IniText(100));
    WriteFile(large, IniText(1000));
    // The profile API re-reads a file that changed in the last seconds at
    // every call; let them age so that the load is measured as a user sees it.
    Sleep(3000);

    double tick10 = FrameSeconds(small, 400), tick1000 = FrameSeconds(large, 40);
    printf("tick, 1000 idle sounds against 10: %.1f times the time (100 would be linear)\n", tick1000 / tick10);

    {
        Run run;
        run.Start(small);
        run.module.Frame();
        run.module.Frame();
        for (int i = 0; i < 10; ++i) {
            char index[8];
            snprintf(index, sizeof(index), "0%d", i);
            SetVar(std::string("kvz_xml_id_") + index, 12);
        }
        run.module.Frame();  // preload every sound
        run.module.Frame();
        ClearCalls();
        ResetFakeDirectSound();
        const int frames = 50;
        for (int i = 0; i < frames; ++i) run.module.Frame();
        double gets = static_cast<double>(CountCalls(PANELS_GET_NAMED_VARIABLE_VALUE)) / frames;
        // Per sound: its control and three continuous variables; per tick: the
        // mode variable and the global command read three times.
        double expected = 10 * 4 + 1 + 3;
        printf("steady tick, variable reads against the design's one per variable: %.2f\n", gets / expected);
        // Each idle sound's command 0 stops and rewinds it every tick: two calls.
        printf("steady tick, DirectSound calls per loaded idle sound against the two of its stop: %.2f\n",
               static_cast<double>(DsCalls().size()) / frames / 10 / 2);
        run.Stop();
    }

    double load100 = LoadSeconds(medium), load1000 = LoadSeconds(large);
    printf("configuration load, 1000 sounds against 100: %.1f times the time (10 would be linear;"
           " the profile API scans the file for every key)\n",
           load1000 / load100);

    {
        // One load, as in a simulator session: the host stops and starts the
        // module again (a new flight) many times.
        Run run;
        run.Start(medium);
        run.module.Frame();
        run.module.Frame();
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
        SIZE_T after1 = PagefileUsage();
        for (int i = 0; i < 50; ++i) cycle();
        SIZE_T after51 = PagefileUsage();
        printf("memory after 51 stop/start cycles against after 1: %.3f\n",
               static_cast<double>(after51) / static_cast<double>(after1));
        run.Stop();
    }
    for (const char* name : {"\\tone.wav", "\\small.ini", "\\medium.ini", "\\large.ini"}) {
        DeleteFileA((folder + name).c_str());
    }
    RemoveDirectoryA(folder.c_str());
    return 0;
}
