// The cost of a rendered run, as ratios measured in one run:
//   7. the example flight (15 s of scenario) flown rendered only, on the
//      host's clock and without a device: its time against the scenario's
//      own (goal <= 5 %), process start left out;
//   8. the render's mixing in that flight against a floor of summing the
//      same samples once and writing the sum out (no goal of its own).
#include <stdio.h>

#include <vector>

#include "bench_support.h"
#include "cli/scenario.h"
#include "cli/scenario_run.h"
#include "render/sound_render.h"

namespace {

const int Rounds = 5;
const uint64_t FloorSpanFrames = 4096;
const double FlightGoal = 0.05;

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
    bench::Ratio mixRatio{1e30, 1e30};
    std::vector<int16_t> source(2 * 22050, 1000);
    std::vector<float> block(2 * FloorSpanFrames, 0.0f);
    std::vector<int16_t> output;
    uint64_t voiceFrames = 0;
    for (int round = 0; round < Rounds; ++round) {
        double start = bench::Now();
        panelhost::RunResult result = panelhost::RunScenario(scenario, options);
        double took = bench::Now() - start;
        if (result.exitCode != 0 || result.replays.empty()) {
            printf("render bench: the example flight failed (%s)\n", result.error.c_str());
            return 1;
        }
        if (took < flightRatio.work) flightRatio.work = took;
        const panelhost::RenderCost& cost = panelhost::RenderCosts();
        voiceFrames = cost.voiceFrames;
        if (cost.mixMs / 1000.0 < mixRatio.work) mixRatio.work = cost.mixMs / 1000.0;
        double floor = SumOnce(cost, source, &block, &output);
        if (floor < mixRatio.floor) mixRatio.floor = floor;
    }
    char line[96];
    snprintf(line, sizeof(line), "7. the example flight, %.0f s, rendered only", seconds);
    printf("%-58s %.3fx  (%.0f ms for %.1f s of scenario; goal <= %.2fx%s)\n", line, flightRatio.Value(),
           flightRatio.work * 1000, seconds, FlightGoal, flightRatio.Value() <= FlightGoal ? "" : ", NOT MET");
    snprintf(line, sizeof(line), "8. its render, %llu voice frames", static_cast<unsigned long long>(voiceFrames));
    printf("%-58s %5.2fx  (%.2f ms against a floor of summing the same samples once and writing the sum, %.2f ms; "
           "no goal of its own)\n",
           line, mixRatio.Value(), mixRatio.work * 1000, mixRatio.floor * 1000);
    return 0;
}
