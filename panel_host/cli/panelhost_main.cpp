// The panelhost program: loads a gauge module as the simulator would, runs it
// for a number of frames (optionally following a scenario script of panel
// writes and key events), and prints what the module did.
//
//   panelhost check MODULE INI
//       tries a sound configuration: the values the sound module takes
//       otherwise than written, and which sounds load (exit code 1 if any)
//
//   panelhost run MODULE [--params TEXT | --no-params] [--frames N]
//                 [--warmup-ms MS] [--frame-ms MS] [--host-clock]
//                 [--script FILE] [--watch NAME]...
//
// Script lines, one step each ('#' starts a comment):
//   frames N          run N frames
//   set NAME VALUE    a panel gauge writes VALUE into L:NAME
//   key ID VALUE      the simulator raises key event ID (decimal or 0x...)
//   pause on|off      pause or resume the simulation clock
//   simvar NAME VALUE the simulated aircraft's A: variable NAME (may hold spaces)
//   simevent NAME DATA the user raises a simulator event ("ENGINE_AUTO_START")
//   sysevent NAME DATA the simulator sends a SimConnect system event ("Pause")
//   print             print the watched variables
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config_check.h"
#include "../panel_host.h"
#include "../simconnect/simconnect_server.h"

using namespace panelhost;

namespace {

struct Options {
    std::string module;
    std::string params;
    bool hasParams = true;
    int frames = 200;
    int warmupMs = 300;
    int frameMs = 55;
    bool hostClock = false;
    std::string script;
    std::vector<std::string> watch;
};

int Usage() {
    fprintf(stderr,
            "usage: panelhost check MODULE INI\n"
            "       panelhost run MODULE [--params TEXT | --no-params] [--frames N]\n"
            "                 [--warmup-ms MS] [--frame-ms MS] [--host-clock]\n"
            "                 [--script FILE] [--watch NAME]...\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options* o) {
    if (argc < 3 || strcmp(argv[1], "run") != 0) return false;
    o->module = argv[2];
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--no-params") o->hasParams = false;
        else if (a == "--host-clock") o->hostClock = true;
        else if (a == "--params" && more) o->params = argv[++i];
        else if (a == "--frames" && more) o->frames = atoi(argv[++i]);
        else if (a == "--warmup-ms" && more) o->warmupMs = atoi(argv[++i]);
        else if (a == "--frame-ms" && more) o->frameMs = atoi(argv[++i]);
        else if (a == "--script" && more) o->script = argv[++i];
        else if (a == "--watch" && more) o->watch.push_back(argv[++i]);
        else return false;
    }
    return true;
}

// Waits up to ms for messages and dispatches them: the module's real timer
// fires here, as it does in the simulator's message loop.
void RunMessageLoopFor(int ms) {
    DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    for (;;) {
        PumpMessages();
        DWORD now = GetTickCount();
        if (static_cast<int>(end - now) <= 0) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    }
}

struct Runner {
    Options& options;
    GaugeModule& module;
    int frame = 0;

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            if (options.hostClock) {
                module.Frame();
            } else {
                RunMessageLoopFor(options.frameMs);
                module.Frame();
            }
            ++frame;
        }
    }

    void PrintWatched() {
        printf("frame %d:", frame);
        for (const std::string& name : options.watch) printf(" %s=%g", name.c_str(), GetVar(name));
        printf("\n");
    }

    bool Step(const std::string& line, int lineNumber) {
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#') return true;
        if (word == "frames") {
            int n = 0;
            in >> n;
            Frames(n);
        } else if (word == "set") {
            std::string name;
            double value = 0;
            in >> name >> value;
            SetVar(name, value);
        } else if (word == "key") {
            std::string id, value;
            in >> id >> value;
            RaiseKeyEvent(strtoul(id.c_str(), nullptr, 0), strtoul(value.c_str(), nullptr, 0));
        } else if (word == "pause") {
            std::string state;
            in >> state;
            SetSimPaused(state == "on");
        } else if (word == "simvar") {
            std::vector<std::string> words;
            for (std::string w; in >> w;) words.push_back(w);
            if (words.size() < 2) return Fail(lineNumber, "simvar NAME VALUE");
            std::string name = words[0];
            for (size_t i = 1; i + 1 < words.size(); ++i) name += " " + words[i];
            SetSimVar(name, atof(words.back().c_str()));
        } else if (word == "simevent" || word == "sysevent") {
            std::string name, data;
            in >> name >> data;
            DWORD value = strtoul(data.c_str(), nullptr, 0);
            if (word == "simevent") simconnect::RaiseSimEvent(name, value);
            else simconnect::SendSystemEvent(name, value);
        } else if (word == "print") {
            PrintWatched();
        } else {
            fprintf(stderr, "script line %d: unknown step '%s'\n", lineNumber, word.c_str());
            return false;
        }
        return true;
    }

    bool Fail(int lineNumber, const char* usage) {
        fprintf(stderr, "script line %d: %s\n", lineNumber, usage);
        return false;
    }

    bool Script(const std::string& path) {
        std::ifstream file(path);
        if (!file) {
            fprintf(stderr, "cannot open script %s\n", path.c_str());
            return false;
        }
        std::string line;
        for (int n = 1; std::getline(file, line); ++n) {
            if (!Step(line, n)) return false;
        }
        return true;
    }
};

// One line per SimConnect function: how often, and its last call.
void ReportSimConnect() {
    std::vector<std::string> functions;
    for (const simconnect::Call& call : simconnect::Calls()) {
        bool seen = false;
        for (const std::string& f : functions) seen = seen || f == call.function;
        if (!seen) functions.push_back(call.function);
    }
    printf("\nSimConnect calls (%zu):\n", simconnect::Calls().size());
    for (const std::string& f : functions) {
        std::vector<simconnect::Call> calls = simconnect::CallsOf(f);
        const simconnect::Call& last = calls.back();
        printf("  %-45s x%-4zu last (%s) -> 0x%lX\n", f.c_str(), calls.size(), last.args.c_str(),
               static_cast<unsigned long>(last.result));
    }
    size_t held = 0;
    for (const simconnect::SimEventRecord& e : simconnect::SimEvents()) held += e.performed ? 0 : 1;
    printf("simulator events: %zu performed, %zu held back\n", simconnect::SimEvents().size() - held, held);
}

void Report(size_t boxCount) {
    printf("\nvariables (%zu):\n", VarNames().size());
    for (const std::string& name : VarNames()) printf("  %-32s %g\n", name.c_str(), GetVar(name));
    printf("\nmessage boxes (%zu):\n", boxCount);
    for (const MessageBoxRecord& box : MessageBoxes()) {
        std::string text = box.text;
        for (char& c : text) c = c == '\n' ? '|' : c;
        printf("  [%s] %s (flags 0x%X)\n", box.caption.c_str(), text.c_str(), box.flags);
    }
    printf("\nkey events (%zu):\n", KeyEvents().size());
    for (const KeyEventRecord& key : KeyEvents()) printf("  0x%X %u\n", key.id, key.value);
    ReportSimConnect();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "check") == 0) {
        EnsureMainWindow();
        ConfigCheck check = CheckSoundConfig(argv[2], argv[3]);
        fputs(check.report.c_str(), stdout);
        return check.problems == 0 ? 0 : 1;
    }
    Options options;
    if (!ParseOptions(argc, argv, &options)) return Usage();

    EnsureMainWindow();
    simconnect::Reset();
    GaugeModule module;
    if (!module.Load(options.module, options.hostClock ? TimerMode::HostClock : TimerMode::Real)) {
        fprintf(stderr, "panelhost: %s\n", module.LoadError().c_str());
        return 1;
    }
    GAUGEHDR* gauge = module.Gauge();
    printf("module %s: gauge \"%s\"\n", options.module.c_str(), gauge && gauge->gaugeName ? gauge->gaugeName : "?");
    module.SetParameters(options.hasParams ? options.params.c_str() : nullptr);

    module.Start();
    if (!module.Install()) {
        fprintf(stderr, "panelhost: %s\n", module.LoadError().c_str());
        module.Stop();
        return 1;
    }
    if (options.hostClock) {
        for (int i = 0; i < options.warmupMs / 55 && FireTimer(); ++i) {
        }
    } else {
        RunMessageLoopFor(options.warmupMs);
    }

    Runner runner{options, module};
    bool ok = options.script.empty() ? (runner.Frames(options.frames), true) : runner.Script(options.script);
    if (!options.watch.empty()) runner.PrintWatched();
    printf("\nran %d frames\n", runner.frame);
    module.Kill();
    module.Stop();
    Report(MessageBoxes().size());
    module.Unload();
    return ok ? 0 : 1;
}
