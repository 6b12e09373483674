// The panelhost program: the stand-in simulator on the command line.
//
//   panelhost check [MODULE] INI [--no-device] [--verbose]
//       reads a sound configuration with the sound module's own loader and
//       lists every key, every sound and its WAV file, and one line a
//       finding; the module (MODULE, else kx4_sound.gau beside this program)
//       preloads every sound; exit 1 on errors. Without an audio device (or
//       with --no-device) the device part is not tried, and it says so.
//
//   panelhost devices
//       lists the output devices with the GUIDs that sound.cfg names them by.
//
//   panelhost report DIR
//       writes DIR\report.html again from the run.json a run left in DIR.
//
//   panelhost run [MODULE] [--scenario FILE] [--out DIR] [--no-device]
//                 [--reload [--replays N]] [--params TEXT | --no-params] [--frames N]
//                 [--warmup-ms MS] [--frame-ms MS] [--host-clock] [--host A.B.C.D]
//                 [--watch NAME]... [--quiet] [--strict] [--render-rate HZ] [--no-simconnect]
//                 [--verbose] [--baseline FILE [--baseline-tolerance DB] | --write-baseline FILE]
//       flies a scenario (docs/scenarios.md; --script is its older name) and
//       checks its expectations: exit 0 when all are met, 1 when one is not
//       or the module fails (or, with --strict, the run warned of a step
//       that reached nobody or a file that is not there), 2 for a scenario
//       that does not parse, files that cannot be written (said with the
//       file and why), or a module that is not there or cannot run in this
//       program (the places looked, or which program to use). The sound is
//       rendered on the run's clock, at 48000 Hz as a usual device mixes
//       (--render-rate: 8000 to 192000), and heard where a sound device
//       exists (not with --no-device).
//       --no-simconnect is `simconnect off`. Under Wine its own chatter
//       (debug channels, ALSA's complaints about a missing sound card) stays
//       off the terminal unless --verbose: the run goes on in a child
//       without it (cli/host_relaunch.h). check too. --baseline compares
//       the render with a sound baseline (an unmet "baseline" expectation
//       where it differs), --write-baseline writes the render's as one.
//
//   panelhost studio [FOLDER | INI] [--port N] [--no-device] [--host A.B.C.D] [--rate FPS] [--verbose]
//       flies the INI (a folder's only one) live with the module beside this
//       program, in real time, and serves a page on 127.0.0.1 that plays its
//       render and sends the controls (cli/studio/studio_session.h); Ctrl-C
//       ends it, the session's take and its render kept in the INI's studio\.
//
//   panelhost test [FOLDER|SCENARIO]... [-j N] [-k TEXT] [--strict] [--junit FILE]
//                  [--out DIR] [--update-baselines] [--baseline-tolerance DB]
//                  [--require-coverage] [--host A.B.C.D]
//       flies every *.scn under the folders as a suite, each a `run` in a
//       process of its own in the panelhost of its module's width
//       (cli/suite/suite_run.h): a line a scenario, a summary, JUnit XML,
//       index.html; exit 0 all met, 1 one unmet, 2 one does not read or run.
//
// A scenario that names a host version (or --host) runs in a copy of this
// program stamped with that version (cli/host_relaunch.h), since the module
// reads it from the program's file; any A.B.C.D can be asked for.
#include <windows.h>
#include <dsound.h>  // DirectSoundEnumerateA: the devices sound.cfg can name

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "check/config_check.h"
#include "host_relaunch.h"
#include "module_file.h"  // ResolveModulePath
#include "program_files.h"
#include "whole_files.h"  // FileThere
#include "../render/sound_render.h"  // the render's rates
#include "report/report_page.h"
#include "../gauge_host/panel_host.h"
#include "scenario.h"
#include "flight/scenario_run.h"
#include "studio/studio_session.h"
#include "suite/suite_run.h"

using namespace panelhost;

namespace {

int Usage() {
    fprintf(stderr,
            "usage: panelhost check [MODULE] INI [--no-device] [--verbose]\n"
            "       panelhost devices\n"
            "       panelhost report DIR\n"
            "       panelhost run [MODULE] [--scenario FILE] [--out DIR] [--no-device]\n"
            "                 [--reload [--replays N]] [--params TEXT | --no-params] [--frames N]\n"
            "                 [--warmup-ms MS] [--frame-ms MS] [--host-clock] [--host A.B.C.D]\n"
            "                 [--watch NAME]... [--quiet] [--strict] [--render-rate HZ] [--no-simconnect]\n"
            "                 [--verbose] [--baseline FILE [--baseline-tolerance DB] | --write-baseline FILE]\n"
            "       panelhost studio [FOLDER | INI] [--port N] [--no-device] [--host A.B.C.D] [--rate FPS]\n"
            "                 [--verbose]\n"
            "       panelhost test [FOLDER|SCENARIO]... [-j N] [-k TEXT] [--strict] [--junit FILE]\n"
            "                 [--out DIR] [--update-baselines] [--baseline-tolerance DB]\n"
            "                 [--require-coverage] [--host A.B.C.D]\n");
    return 2;
}

struct Arguments {
    std::string module;
    std::string scenario;
    bool params = false;
    std::string paramsText;
    bool noParams = false;
    int frames = 200;
    double frameMs = 0;
    bool hostClock = false;
    bool noSimConnect = false;
    bool verbose = false;      // Wine's own chatter left on
    std::string host;  // overrides the scenario's
    RunOptions run;
};

// A whole number of hertz the render can mix at; anything else is refused
// with what it takes.
bool RenderRateTaken(const char* text, unsigned* rateHz) {
    char* end = nullptr;
    unsigned long value = strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value < RENDER_MIN_RATE_HZ || value > RENDER_MAX_RATE_HZ) {
        fprintf(stderr, "panelhost: --render-rate %s: a whole number of Hz from %lu to %lu\n", text,
                static_cast<unsigned long>(RENDER_MIN_RATE_HZ), static_cast<unsigned long>(RENDER_MAX_RATE_HZ));
        return false;
    }
    *rateHz = static_cast<unsigned>(value);
    return true;
}

bool ParseRun(int argc, char** argv, Arguments* a) {
    int i = 2;
    if (i < argc && strncmp(argv[i], "--", 2) != 0) a->module = argv[i++];
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        bool more = i + 1 < argc;
        if (arg == "--no-params") a->noParams = true;
        else if (arg == "--host-clock") a->hostClock = true;
        else if (arg == "--no-simconnect") a->noSimConnect = true;
        else if (arg == "--verbose") a->verbose = true;
        else if (arg == "--reload") a->run.reload = true;
        else if (arg == "--quiet") a->run.quiet = true;
        else if (arg == "--strict") a->run.strict = true;
        else if (arg == "--no-device") a->run.noDevice = true;
        else if (arg == "--params" && more) a->params = true, a->paramsText = argv[++i];
        else if (arg == "--frames" && more) a->frames = atoi(argv[++i]);
        else if (arg == "--warmup-ms" && more) a->run.warmupMs = atoi(argv[++i]);
        else if (arg == "--frame-ms" && more) a->frameMs = atof(argv[++i]);
        else if ((arg == "--script" || arg == "--scenario") && more) a->scenario = argv[++i];
        else if (arg == "--watch" && more) a->run.watch.push_back(argv[++i]);
        else if (arg == "--out" && more) a->run.outFolder = argv[++i];
        else if (arg == "--replays" && more) a->run.maxReplays = atoi(argv[++i]);
        else if (arg == "--host" && more) a->host = argv[++i];
        else if (arg == "--baseline" && more) a->run.baselineFile = argv[++i];
        else if (arg == "--write-baseline" && more) a->run.writeBaselineFile = argv[++i];
        else if (arg == "--baseline-tolerance" && more) a->run.baselineToleranceDb = atof(argv[++i]);
        else if (arg == "--render-rate" && more) {
            if (!RenderRateTaken(argv[++i], &a->run.renderRateHz)) return false;
        } else return false;
    }
    a->run.module = a->module;
    // As a scenario's `rate` (1 to 1000 frames a second) and its longest run.
    if (a->frameMs != 0 && (a->frameMs < 1 || a->frameMs > 1000)) {
        fprintf(stderr, "panelhost: --frame-ms %g: from 1 to 1000 ms\n", a->frameMs);
        return false;
    }
    double frameMs = a->frameMs > 0 ? a->frameMs : Scenario().frameMs;
    if (a->frames < 0 || a->frames * frameMs / 1000.0 > MAX_SCENARIO_SECONDS) {
        fprintf(stderr, "panelhost: --frames %d: from 0 to %.0f s of frames\n", a->frames, MAX_SCENARIO_SECONDS);
        return false;
    }
    return true;
}

// The version a run needs a copy of this program for: empty when none (no
// version asked, or this program's own); false when it does not parse.
bool VersionToStamp(const std::string& version, std::string* stamp) {
    stamp->clear();
    if (version.empty()) return true;
    uint16_t asked[4] = {};
    if (!ParseVersion(version, asked)) {
        fprintf(stderr, "panelhost: host %s: expected A.B.C.D, four numbers of 0 to 65535\n", version.c_str());
        return false;
    }
    if (ProgramVersion(OwnProgramPath()) != VersionText(asked)) *stamp = version;
    return true;
}

// The sound module beside this program (as dist and the build lay it), or
// empty: beside the original, when this is a copy that runs on for it.
std::string ModuleBesideProgram() {
    std::string path = ProgramHome() + "kx4_sound.gau";
    return FileThere(path) ? path : "";
}

// The other width's panelhost when the module named is of that width and
// the program is there; else empty (this program runs it, or refuses it).
std::string OtherWidthProgram(const std::string& named, const std::string& scenarioFolder) {
    if (named.empty()) return "";
    std::string module = ResolveModulePath(named, scenarioFolder);
    int width = FileThere(module) ? ModuleWidth(module) : WIDTH_UNKNOWN;
    if (width == WIDTH_UNKNOWN || width == OwnWidth()) return "";
    return ProgramOfWidth(width, nullptr);
}

int Check(int argc, char** argv) {
    std::vector<std::string> files;
    CheckOptions options;
    bool verbose = false;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--no-device") == 0) options.tryDevice = false;
        else if (strcmp(argv[i], "--verbose") == 0) verbose = true;
        else files.push_back(argv[i]);
    }
    if (files.empty() || files.size() > 2) return Usage();
    if (!verbose && !IsChildRun() && WineWouldChatter()) return RunInChild("", true);
    EnsureMainWindow();
    // Without a module named, the one beside the program preloads the sounds.
    std::string module = files.size() == 2 ? files[0] : ModuleBesideProgram();
    ConfigCheck check = CheckSoundConfig(module, files.back(), options);
    fputs(check.report.c_str(), stdout);
    return check.problems == 0 ? 0 : 1;
}

BOOL CALLBACK ListDevice(LPGUID guid, LPCSTR description, LPCSTR, LPVOID listed) {
    ++*static_cast<int*>(listed);
    if (guid == nullptr) {
        printf("  (the system's default device)                %s\n", description);
        return TRUE;
    }
    printf("  {%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}  %s\n", guid->Data1, guid->Data2, guid->Data3,
           guid->Data4[0], guid->Data4[1], guid->Data4[2], guid->Data4[3], guid->Data4[4], guid->Data4[5],
           guid->Data4[6], guid->Data4[7], description);
    return TRUE;
}

int Devices() {
    printf("output devices (for PrimaryDevice= and VoiceDevice= in %%APPDATA%%\\kvz_sound\\sound.cfg):\n");
    int listed = 0;
    HRESULT code = DirectSoundEnumerateA(ListDevice, &listed);
    if (code != DS_OK) printf("  none: DirectSoundEnumerate 0x%lX\n", static_cast<unsigned long>(code));
    else if (listed == 0) printf("  none: this machine has no output device\n");
    return code == DS_OK ? 0 : 1;
}

int Report(const char* folder) {
    std::string error;
    std::string path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (!WriteReportPage(path, &error)) {
        fprintf(stderr, "panelhost: %s\n", error.c_str());
        return 1;
    }
    printf("report: %s\\report.html\n", path.c_str());
    return 0;
}

int Run(int argc, char** argv) {
    Arguments a;
    if (!ParseRun(argc, argv, &a)) return Usage();
    Scenario scenario;
    // The frame's length first: the scenario's times are placed on the run's frames as it is read.
    if (a.frameMs > 0) scenario.frameMs = a.frameMs, scenario.frameFixed = true;
    std::string error;
    if (!a.scenario.empty() && !ParseScenarioFile(a.scenario, &scenario, &error)) {
        fprintf(stderr, "panelhost: %s\n", error.c_str());
        return 2;
    }
    if (a.scenario.empty()) scenario.endFrame = a.frames;
    // The command line's parameter text stands in for the scenario's `ini` or `params`.
    if (a.params || a.noParams) scenario.iniFile.clear(), scenario.paramsLine = 0;
    if (a.params) scenario.params = a.paramsText, scenario.hasParams = true, scenario.paramsNamed = true;
    if (a.noParams) scenario.hasParams = false;
    if (a.hostClock) scenario.hostClock = true;
    if (a.noSimConnect) scenario.simConnect = SimConnectSetting::Off;
    if (!a.host.empty()) scenario.host = a.host;
    // The module reads the simulator's version from this program's file: a
    // run for another one goes on in a copy that carries it. Under Wine the
    // run goes on in a child without Wine's own chatter, unless asked for.
    // A module of the other width flies in that width's panelhost, as a suite's runs do.
    std::string other = OtherWidthProgram(a.module.empty() ? scenario.module : a.module, scenario.folder);
    if (!other.empty() && !IsChildRun()) return RunInProgram(other);
    std::string stamp;
    if (!VersionToStamp(scenario.host, &stamp)) return 2;
    bool quietWine = !a.verbose && WineWouldChatter();
    if (!IsChildRun() && (!stamp.empty() || quietWine)) return RunInChild(stamp, quietWine);
    RunResult result = RunScenario(scenario, a.run);
    if (!result.error.empty()) fprintf(stderr, "panelhost: %s\n", result.error.c_str());
    return result.exitCode;
}

// --port 0 to 65535 (0: a free one the system picks); --rate as a
// scenario's `rate`, 1 to 1000 frames a second.
bool ParseStudio(int argc, char** argv, StudioOptions* options, bool* verbose) {
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        bool more = i + 1 < argc;
        char* end = nullptr;
        if (arg == "--no-device") options->noDevice = true;
        else if (arg == "--verbose") *verbose = true;
        else if (arg == "--host" && more) options->host = argv[++i];
        else if (arg == "--port" && more) {
            long port = strtol(argv[++i], &end, 10);
            if (*end != '\0' || end == argv[i] || port < 0 || port > 65535) {
                fprintf(stderr, "panelhost: --port %s: a port of 0 to 65535 (0: a free one)\n", argv[i]);
                return false;
            }
            options->port = static_cast<int>(port);
        } else if (arg == "--rate" && more) {
            double fps = strtod(argv[++i], &end);
            if (*end != '\0' || end == argv[i] || !(fps >= 1 && fps <= 1000)) {
                fprintf(stderr, "panelhost: --rate %s: frames a second, 1 to 1000\n", argv[i]);
                return false;
            }
            options->rateText = argv[i];
        } else if (arg.compare(0, 2, "--") != 0 && options->target.empty()) {
            options->target = arg;
        } else {
            return false;
        }
    }
    return true;
}

// A studio that goes on in a child leaves Ctrl-C to it: the child ends the
// session and writes its files, and this process waits for it.
BOOL WINAPI LeaveCtrlCToChild(DWORD) { return TRUE; }

int Studio(int argc, char** argv) {
    StudioOptions options;
    bool verbose = false;
    if (!ParseStudio(argc, argv, &options, &verbose)) return Usage();
    std::string stamp;
    if (!VersionToStamp(options.host, &stamp)) return 2;
    bool quietWine = !verbose && WineWouldChatter();
    if (!IsChildRun() && (!stamp.empty() || quietWine)) {
        SetConsoleCtrlHandler(LeaveCtrlCToChild, TRUE);
        return RunInChild(stamp, quietWine);
    }
    return RunStudio(options);
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc >= 2 && strcmp(argv[1], "check") == 0) return Check(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "run") == 0) return Run(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "test") == 0) return RunSuite(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "studio") == 0) return Studio(argc, argv);
    if (argc == 2 && strcmp(argv[1], "devices") == 0) return Devices();
    if (argc == 3 && strcmp(argv[1], "report") == 0) return Report(argv[2]);
    return Usage();
}
