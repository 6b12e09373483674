// The cost of a rendered run, as ratios measured in one run:
//   7. the example flight (15 s of scenario) flown rendered only, on the
//      host's clock and without a device: its time against the scenario's
//      own (goal <= 5 %), process start left out;
//   8. the render's mixing in that flight against a floor of summing the
//      same samples once and writing the sum out (no goal of its own);
//  13. the share of a run that its comparison with a sound baseline takes:
//      the example flight's render against its own baseline (the file read
//      and every window's levels, bands and the lanes compared), against
//      that flight's time (figure 7), itself less than a suite's run of it
//      (goal <= 2 %);
//  18. the render's fingerprint: the example flight flown with its octave
//      bands kept, against the same flight with its levels alone (goal <= 1.3x);
//  11. the memory of a long run: this width's panelhost flies a looping
//      sound for 4 hours of scenario on the host's clock, without a device,
//      its folder written, and for 1 minute: the peak of its PagefileUsage
//      (the measure that moves under Wine 8), the long against the short
//      (goal: within 100 MB), and how long the 4 hours took.
#include <windows.h>
#include <psapi.h>  // GetProcessMemoryInfo

#include <math.h>   // sin, exp2, log2
#include <stdio.h>
#include <stdlib.h>  // getenv, atof

#include <string>
#include <vector>

#include "bench_support.h"
#include "cli/scenario.h"
#include "cli/flight/scenario_run.h"
#include "cli/sound/sound_baseline.h"
#include "render/sound_render.h"

namespace {

const int Rounds = 5;
const uint64_t FloorSpanFrames = 4096;
const double FlightGoal = 0.05;
const double BaselineShareGoal = 0.02;
const double BandsGoal = 1.3;

// The floor of the mixing: `voiceFrames` stereo 16-bit frames read and added
// once into blocks of floats, and the `mixedFrames` of those blocks written
// out as 16-bit samples, clipped: the sum with nothing else done to it.
double SumOnce(const panelhost::RenderCost& cost, const std::vector<int16_t>& source, std::vector<float>* block,
               std::vector<int16_t>* output) {
    double start = bench::Now();
    size_t frames = source.size() / 2;
    size_t at = 0;
    for (uint64_t done = 0; done < cost.voiceFrames;) {
        uint64_t span = cost.voiceFrames - done < FloorSpanFrames ? cost.voiceFrames - done : FloorSpanFrames;
        float* out = block->data();
        for (uint64_t i = 0; i < span; ++i) {
            out[2 * i] += source[2 * at] * (1.0f / 32768.0f);
            out[2 * i + 1] += source[2 * at + 1] * (1.0f / 32768.0f);
            if (++at == frames) at = 0;
        }
        done += span;
    }
    output->assign(2 * cost.mixedFrames, 0);
    for (uint64_t i = 0; i < 2 * cost.mixedFrames; ++i) {
        float v = (*block)[i % (2 * FloorSpanFrames)] * 32767.0f;
        (*output)[i] = static_cast<int16_t>(v > 32767.0f ? 32767.0f : v < -32767.0f ? -32767.0f : v);
    }
    return bench::Now() - start;
}

// [SECTION] 14. The studio's render

const int StudioVoices = 100;
const int StudioRounds = 3;
const double StudioSeconds = 10.0;
const double StudioBlockSeconds = 0.01;  // handed to the device a block at a time, as a live render is
const double StudioGoal = 0.25;          // of one core
const DWORD StudioFileRateHz = 22050;
const DWORD StudioLowestRateHz = 11025;  // an octave down
const DWORD StudioHighestRateHz = 88200; // two octaves up: 29 of the voices play above the output's rate
const double StudioLoopSeconds = 2.0;

// A loop of its own for each voice: a tone and two harmonics with a little noise.
bool SetUpStudioVoice(panelhost::RenderVoice* voice, int n, DWORD rateHz) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = StudioFileRateHz;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 2 * StudioFileRateHz;
    const uint32_t frames = static_cast<uint32_t>(StudioLoopSeconds * StudioFileRateHz);
    if (!panelhost::SetUpVoice(voice, &format, panelhost::SampleLayout(), 2 * frames)) return false;
    int16_t* samples = reinterpret_cast<int16_t*>(voice->memory.get());
    const double toneHz = 110.0 + 7.0 * n;
    uint32_t noise = 0x1234567u + n;
    for (uint32_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / StudioFileRateHz;
        double w = 2 * 3.14159265358979323846 * toneHz * t;
        noise = noise * 1664525u + 1013904223u;
        double v = 0.2 * sin(w) + 0.1 * sin(2 * w) + 0.05 * sin(3 * w) + 0.01 * ((noise >> 16) / 32768.0 - 1.0);
        samples[i] = static_cast<int16_t>(v * 32767);
    }
    voice->number = n;
    voice->rateHz = rateHz;
    voice->volume = -1200;  // 100 voices together stay below full scale
    voice->pan = (n * 2011) % 20001 - 10000;
    voice->looping = true;
    voice->playing = true;
    return true;
}

void DropSamples(const int16_t*, uint32_t, void*) {}

double ThreadCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime, k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime, u.HighPart = user.dwHighDateTime;
    return static_cast<double>(k.QuadPart + u.QuadPart) * 1e-7;
}

struct StudioCost {
    double cpuSeconds = 1e30;  // the fastest round's
    uint64_t voiceFrames = 0;
    double NsPerVoiceFrame() const { return voiceFrames ? cpuSeconds * 1e9 / voiceFrames : 0; }
};

// The render of StudioSeconds of the voices whose rate `pick` takes, streamed
// to a sink that drops it; the CPU time of the fastest of StudioRounds.
template <typename Pick>
StudioCost RenderStudio(std::vector<panelhost::RenderVoice>& voices, Pick pick) {
    StudioCost cost;
    for (int round = 0; round < StudioRounds; ++round) {
        panelhost::ResetRender();
        panelhost::StreamRender(DropSamples, nullptr);
        for (panelhost::RenderVoice& voice : voices) {
            voice.position = 0;
            if (pick(voice.rateHz)) panelhost::AddVoice(&voice);
        }
        double start = ThreadCpuSeconds();
        for (double t = StudioBlockSeconds; t < StudioSeconds + StudioBlockSeconds / 2; t += StudioBlockSeconds) {
            panelhost::RenderTo(t);
        }
        double took = ThreadCpuSeconds() - start;
        for (panelhost::RenderVoice& voice : voices) panelhost::RemoveVoice(&voice);
        panelhost::StreamRender(nullptr, nullptr);
        if (took < cost.cpuSeconds) cost.cpuSeconds = took;
        cost.voiceFrames = panelhost::RenderCosts().voiceFrames;
    }
    panelhost::ResetRender();
    return cost;
}

void MeasureStudio() {
    const DWORD outRateHz = panelhost::RENDER_DEFAULT_RATE_HZ;
    panelhost::SetRenderRate(outRateHz);
    std::vector<panelhost::RenderVoice> voices(StudioVoices);
    for (int n = 0; n < StudioVoices; ++n) {
        // Spread evenly over the three octaves, as pitches are.
        double octaves = log2(static_cast<double>(StudioHighestRateHz) / StudioLowestRateHz);
        DWORD rate = static_cast<DWORD>(StudioLowestRateHz * exp2(octaves * n / (StudioVoices - 1)) + 0.5);
        if (rate == StudioFileRateHz || rate == outRateHz) ++rate;  // never the file's rate nor a plain copy
        if (!SetUpStudioVoice(&voices[n], n, rate)) {
            printf("14. the studio: no memory for its voices\n");
            return;
        }
    }
    StudioCost all = RenderStudio(voices, [](DWORD) { return true; });
    StudioCost below = RenderStudio(voices, [=](DWORD rate) { return rate < outRateHz; });
    StudioCost above = RenderStudio(voices, [=](DWORD rate) { return rate > outRateHz; });
    double share = all.cpuSeconds / StudioSeconds;
    printf("%-58s %5.1f %%  (%.2f s of CPU for %.0f s of %d voices; goal <= %.0f %%%s)\n",
           "14. the studio: 100 looping sounds at other rates, live", 100.0 * share, all.cpuSeconds, StudioSeconds,
           StudioVoices, 100.0 * StudioGoal, share <= StudioGoal ? "" : ", NOT MET");
    const char* sox = getenv("KX4_SOX_NS_PER_FRAME");
    double soxNs = sox != nullptr ? atof(sox) : 0;
    char soxText[160] = "sox not measured: ./run bench hands its time over in KX4_SOX_NS_PER_FRAME";
    if (soxNs > 0) {
        snprintf(soxText, sizeof(soxText), "sox's rate -v %.1f ns an output frame: %.2fx sox", soxNs,
                 all.NsPerVoiceFrame() / soxNs);
    }
    printf("    %.1f ns a voice frame (%.1f below the output's rate, %.1f above it); %s\n", all.NsPerVoiceFrame(),
           below.NsPerVoiceFrame(), above.NsPerVoiceFrame(), soxText);
}

// [SECTION] 11. A long run's memory

const double LongRunSeconds = 4 * 3600.0;
const double ShortRunSeconds = 60.0;
const double MemoryGoalMb = 100.0;
const DWORD MemoryPollMs = 50;  // how often the running panelhost's memory is read

bool WriteText(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && written;
}

bool CopyExampleFile(const std::string& name, const std::string& folder) {
    std::string from = bench::BinFolder() + "..\\..\\..\\examples\\demo_aircraft\\" + name;
    return CopyFileA(from.c_str(), (folder + name).c_str(), FALSE) != 0;
}

struct LongRun {
    bool flown = false;
    DWORD exitCode = 0;
    double peakMb = 0;
    double seconds = 0;
};

// The demo's engine loop played from 0.2 s to the end, a sound expectation near the end.
LongRun FlyLoop(const std::string& folder, double scenarioSeconds) {
    LongRun run;
    char scenario[512];
    snprintf(scenario, sizeof(scenario),
             "module kx4_sound.gau\nini sound.ini\nclock host\nrate 18\nwatch demo_engine\n"
             "at 0.2s set demo_engine 2\nat %.0fs expect sound from %.0fs to %.0fs\n",
             scenarioSeconds, scenarioSeconds - 10, scenarioSeconds - 1);
    std::string out = folder + "out";
    CreateDirectoryA(out.c_str(), nullptr);
    if (!WriteText(folder + "loop.scn", scenario)) return run;
    // --verbose: the run in this process, whose memory is read, not in a child kept free of Wine's
    // chatter (of which a run without a device has none).
    std::string command = "\"" + bench::BinFolder() + "panelhost.exe\" run --scenario \"" + folder +
                          "loop.scn\" --no-device --quiet --verbose --out \"" + out + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    double start = bench::Now();
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return run;
    }
    SIZE_T peak = 0;
    for (;;) {
        DWORD waited = WaitForSingleObject(process.hProcess, MemoryPollMs);
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof(counters);
        if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof(counters))) {
            if (counters.PagefileUsage > peak) peak = counters.PagefileUsage;
            if (counters.PeakPagefileUsage > peak) peak = counters.PeakPagefileUsage;
        }
        if (waited != WAIT_TIMEOUT) break;
    }
    run.seconds = bench::Now() - start;
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.flown = true;
    run.peakMb = peak / 1048576.0;
    const char* files[] = {"sound.wav", "steps.wav", "sound.png", "trace.csv", "run.json", "report.html",
                           "boxes.txt", "simconnect.txt", "steps.txt"};
    for (const char* name : files) DeleteFileA((out + "\\" + name).c_str());
    return run;
}

void MeasureLongRun() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "kx4_render_bench_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    if (!CopyExampleFile("sound.ini", folder) || !CopyExampleFile("engine.wav", folder)) {
        printf("11. a long run's memory: the demo aircraft's files cannot be copied to %s\n", folder.c_str());
        return;
    }
    const char* sounds[] = {"starter.wav", "warning.wav", "gear.wav", "click.wav"};
    for (const char* name : sounds) CopyExampleFile(name, folder);
    // KX4_LONG_RUN_SECONDS flies a shorter long run, to try the measure.
    const char* asked = getenv("KX4_LONG_RUN_SECONDS");
    double longSeconds = asked != nullptr && atof(asked) > ShortRunSeconds ? atof(asked) : LongRunSeconds;
    LongRun shortRun = FlyLoop(folder, ShortRunSeconds);
    LongRun longRun = FlyLoop(folder, longSeconds);
    if (!shortRun.flown || !longRun.flown || shortRun.exitCode != 0 || longRun.exitCode != 0) {
        printf("11. a long run's memory: panelhost did not fly it (exit %lu and %lu)\n",
               static_cast<unsigned long>(shortRun.exitCode), static_cast<unsigned long>(longRun.exitCode));
        return;
    }
    double grownMb = longRun.peakMb - shortRun.peakMb;
    printf("%-58s %+6.1f MB  (peak PagefileUsage %.1f MB against %.1f MB for 1 minute; goal <= +%.0f MB%s)\n",
           longSeconds == LongRunSeconds ? "11. a 4-hour run with a loop, against a 1-minute one"
                                         : "11. a shorter long run (KX4_LONG_RUN_SECONDS), against 1 minute",
           grownMb, longRun.peakMb, shortRun.peakMb,
           MemoryGoalMb, grownMb <= MemoryGoalMb ? "" : ", NOT MET");
    printf("    the %.0f s flown in %.0f s, the minute in %.1f s\n", longSeconds, longRun.seconds, shortRun.seconds);
    RemoveDirectoryA((folder + "out").c_str());
    const char* copied[] = {"sound.ini", "engine.wav", "starter.wav", "warning.wav", "gear.wav", "click.wav", "loop.scn"};
    for (const char* name : copied) DeleteFileA((folder + name).c_str());
    RemoveDirectoryA(folder.c_str());
}

// [SECTION] 13. The baseline comparison's share

void MeasureBaselineShare(const panelhost::SoundLevels& levels, const std::vector<panelhost::SoundTimeline>& sounds,
                          double flightSeconds) {
    std::string file = bench::BinFolder() + "render_bench.baseline";
    std::string error;
    if (!panelhost::WriteBaseline(file, levels, sounds, "flight.scn", &error)) {
        printf("13. the baseline comparison: %s\n", error.c_str());
        return;
    }
    double best = 1e30;
    bool met = true;
    for (int round = 0; round < Rounds; ++round) {
        double start = bench::Now();
        std::vector<panelhost::ExpectationResult> results = panelhost::CompareWithBaseline(file, levels, sounds, 3.0);
        double took = bench::Now() - start;
        met = met && results.size() == 1 && results[0].met;
        if (took < best) best = took;
    }
    DeleteFileA(file.c_str());
    double share = best / flightSeconds;
    printf("%-58s %5.2f %%  (%.2f ms of the flight's %.0f ms%s; goal <= %.0f %%%s)\n",
           "13. its comparison with its sound baseline", 100.0 * share, best * 1000, flightSeconds * 1000,
           met ? "" : "; NOT the same render", 100.0 * BaselineShareGoal, share <= BaselineShareGoal ? "" : ", NOT MET");
}

}  // namespace

int main() {
    setvbuf(stdout, nullptr, _IONBF, 0);
    std::string flight = bench::BinFolder() + "..\\..\\..\\examples\\demo_aircraft\\flight.scn";
    panelhost::Scenario scenario;
    std::string error;
    if (!panelhost::ParseScenarioFile(flight, &scenario, &error)) {
        printf("render bench: %s\n", error.c_str());
        return 1;
    }
    scenario.hostClock = true;
    panelhost::RunOptions options;
    options.quiet = true;
    options.noDevice = true;
    panelhost::EnsureMainWindow();

    double seconds = scenario.TimeOf(scenario.endFrame);
    bench::Ratio flightRatio{1e30, seconds};
    bench::Ratio bandsRatio{1e30, 1e30};  // with the bands against without
    bench::Ratio mixRatio{1e30, 1e30};
    std::vector<int16_t> source(2 * 22050, 1000);
    std::vector<float> block(2 * FloorSpanFrames, 0.0f);
    std::vector<int16_t> output;
    uint64_t voiceFrames = 0;
    panelhost::SoundLevels levels;
    std::vector<panelhost::SoundTimeline> sounds;
    for (int round = 0; round < Rounds; ++round) {
        double start = bench::Now();
        panelhost::RunResult result = panelhost::RunScenario(scenario, options);
        double took = bench::Now() - start;
        if (result.exitCode != 0 || result.replays.empty()) {
            printf("render bench: the example flight failed (%s)\n", result.error.c_str());
            return 1;
        }
        if (took < flightRatio.work) flightRatio.work = took;
        if (took < bandsRatio.work) bandsRatio.work = took;
        levels = result.replays.back().levels;
        sounds = result.replays.back().sounds;
        const panelhost::RenderCost& cost = panelhost::RenderCosts();
        voiceFrames = cost.voiceFrames;
        if (cost.mixMs / 1000.0 < mixRatio.work) mixRatio.work = cost.mixMs / 1000.0;
        double floor = SumOnce(cost, source, &block, &output);
        if (floor < mixRatio.floor) mixRatio.floor = floor;
        // The same flight, its levels kept without their bands, in the same round.
        panelhost::KeepRenderBands(false);
        start = bench::Now();
        panelhost::RunResult plain = panelhost::RunScenario(scenario, options);
        took = bench::Now() - start;
        panelhost::KeepRenderBands(true);
        if (plain.exitCode != 0) {
            printf("render bench: the example flight without bands failed (%s)\n", plain.error.c_str());
            return 1;
        }
        if (took < bandsRatio.floor) bandsRatio.floor = took;
    }
    char line[96];
    snprintf(line, sizeof(line), "7. the example flight, %.0f s, rendered only", seconds);
    printf("%-58s %.3fx  (%.0f ms for %.1f s of scenario; goal <= %.2fx%s)\n", line, flightRatio.Value(),
           flightRatio.work * 1000, seconds, FlightGoal, flightRatio.Value() <= FlightGoal ? "" : ", NOT MET");
    snprintf(line, sizeof(line), "8. its render, %llu voice frames", static_cast<unsigned long long>(voiceFrames));
    printf("%-58s %5.2fx  (%.2f ms against a floor of summing the same samples once and writing the sum, %.2f ms; "
           "no goal of its own)\n",
           line, mixRatio.Value(), mixRatio.work * 1000, mixRatio.floor * 1000);
    MeasureStudio();
    MeasureBaselineShare(levels, sounds, flightRatio.work);
    printf("%-58s %5.2fx  (%.0f ms against %.0f ms with its levels alone; goal <= %.2fx%s)\n",
           "18. the flight with its octave bands kept", bandsRatio.Value(), bandsRatio.work * 1000, bandsRatio.floor * 1000,
           BandsGoal, bandsRatio.Value() <= BandsGoal ? "" : ", NOT MET");
    MeasureLongRun();
    return 0;
}
