// The panelhost program: the stand-in simulator on the command line. Its
// commands and every option, with its meaning, range and default, are in
// cli/command_line.cpp, which `panelhost --help` and `panelhost help
// COMMAND` print; each command's work is here or in its room:
//
//   check [MODULE] INI   a sound configuration as the module takes it (check/)
//   devices              the output devices with the GUIDs sound.cfg names them by
//   report DIR           DIR\report.html again from the run.json a run left there
//   run [MODULE]         flies a scenario and checks its expectations (flight/);
//                        under Wine it goes on in a child without Wine's own
//                        chatter unless --verbose (cli/host_relaunch.h), as check does
//   test [FOLDER]...     flies the scenarios under the folders as a suite (suite/)
//   studio [FOLDER|INI]  flies an INI live for a page on 127.0.0.1 (studio/)
//
// A usage error exits 2, and so does a run that does not finish: past its
// time limit, its module crashed, interrupted (cli/run_guard.h). A scenario that names a host version (or --host)
// runs in a copy of this program stamped with that version
// (cli/host_relaunch.h), since the module reads it from the program's file;
// any A.B.C.D can be asked for.
#include <windows.h>
#include <dsound.h>  // DirectSoundEnumerateA: the devices sound.cfg can name

#include <stdio.h>

#include <string>
#include <vector>

#include "check/config_check.h"
#include "command_line.h"
#include "console_text.h"  // ShowTextOnConsole
#include "host_relaunch.h"
#include "module_file.h"  // ResolveModulePath
#include "program_files.h"
#include "run_guard.h"
#include "text_encoding.h"  // CommandLineArguments, FromAnsi, TerminalText
#include "whole_files.h"  // FileThere, JoinPath
#include "report/report_page.h"
#include "../gauge_host/panel_host.h"
#include "scenario.h"
#include "flight/scenario_run.h"
#include "studio/studio_session.h"
#include "suite/suite_run.h"

using namespace panelhost;

namespace {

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

int Check(const CheckArguments& c) {
    if (!c.verbose && !IsChildRun() && WineWouldChatter()) return RunInChild("", true);
    EnsureMainWindow();
    // Without a module named, the one beside the program preloads the sounds.
    std::string module = c.module.empty() ? ModuleBesideProgram() : c.module;
    ConfigCheck check = CheckSoundConfig(module, c.ini, c.options);
    fputs(check.report.c_str(), stdout);
    return check.problems == 0 ? 0 : 1;
}

BOOL CALLBACK ListDevice(LPGUID guid, LPCSTR description, LPCSTR, LPVOID listed) {
    ++*static_cast<int*>(listed);
    if (guid == nullptr) {
        printf("  (the system's default device)                %s\n", FromAnsi(description).c_str());
        return TRUE;
    }
    printf("  {%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}  %s\n", guid->Data1, guid->Data2, guid->Data3,
           guid->Data4[0], guid->Data4[1], guid->Data4[2], guid->Data4[3], guid->Data4[4], guid->Data4[5],
           guid->Data4[6], guid->Data4[7], FromAnsi(description).c_str());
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

int Report(const std::string& folder) {
    std::string error;
    std::string path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (!WriteReportPage(path, &error)) {
        fprintf(stderr, "panelhost: %s\n", error.c_str());
        return 1;
    }
    printf("report: %s\n", JoinPath(path, "report.html").c_str());
    return 0;
}

int Run(const RunArguments& a) {
    Scenario scenario;
    // The frame's length first: the scenario's times are placed on the run's frames as it is read.
    if (a.frameMs > 0) scenario.frameMs = a.frameMs, scenario.frameFixed = true;
    std::string error;
    if (!a.scenario.empty() && !ParseScenarioFile(a.scenario, &scenario, &error)) {
        fprintf(stderr, "panelhost: %s\n", TerminalText(error).c_str());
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
    // The process that flies keeps the limit: a module spinning in its update holds this thread.
    bool endless = a.run.reload;  // waits for changes until Ctrl-C
    GuardTimeLimit(a.timeoutSeconds >= 0 ? a.timeoutSeconds
                   : endless           ? 0
                                       : DefaultTimeLimitSeconds(scenario.TimeOf(scenario.endFrame)));
    RunResult result = RunScenario(scenario, a.run);
    if (!result.error.empty()) fprintf(stderr, "panelhost: %s\n", TerminalText(result.error).c_str());
    return result.exitCode;
}

// A studio that goes on in a child is asked to end on Ctrl-C, not ended:
// it ends the session and writes its files, and this process waits for it.
int Studio(const StudioArguments& s) {
    // What it would refuse, refused here: no child is started for it.
    std::string error;
    if (StudioIni(s.options.target, &error).empty()) {
        fprintf(stderr, "panelhost studio: %s\n", error.c_str());
        return 2;
    }
    std::string stamp;
    if (!VersionToStamp(s.options.host, &stamp)) return 2;
    bool quietWine = !s.verbose && WineWouldChatter();
    if (IsChildRun() || (stamp.empty() && !quietWine)) return RunStudio(s.options);
    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    HANDLE end = CreateEventA(&inherited, TRUE, FALSE, nullptr);
    if (end != nullptr) {
        std::string number = std::to_string(reinterpret_cast<uintptr_t>(end));
        SetEnvironmentVariableA(STUDIO_END_EVENT_VARIABLE, number.c_str());
        EndChildBy(end);
    }
    return RunInChild(stamp, quietWine);
}

}  // namespace

int main() {
    ShowTextOnConsole();
    setvbuf(stdout, nullptr, _IONBF, 0);
    // The arguments in UTF-8, as every path inside panelhost is: the
    // runtime's own argv has them in the ANSI code page, '?' for the rest.
    std::vector<std::string> arguments = CommandLineArguments();
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    CommandLine line = ReadCommandLine(static_cast<int>(arguments.size()), argv.data());
    bool runs = line.command == Command::Check || line.command == Command::Run;
    // What a killed run left (a copy, its Wine setting) goes at the next start.
    if ((runs || line.command == Command::Test || line.command == Command::Studio) && !IsChildRun()) SweepLeftCopies();
    // A run's module may crash; the suite ends its runs itself (Ctrl-C too).
    if (runs) GuardCrashes();
    switch (line.command) {
        case Command::Check: return Check(line.check);
        case Command::Devices: return Devices();
        case Command::Report: return Report(line.reportFolder);
        case Command::Run: return Run(line.run);
        case Command::Test: return RunSuite(line.suite);
        case Command::Studio: return Studio(line.studio);
        case Command::Done: break;
    }
    return line.exitCode;
}
