// A run that goes on in a child process: for another simulator version,
// which the module reads from the version block of the program that loaded
// it, a copy of this program that carries that version; under Wine, a child
// kept free of Wine's own chatter. Owns no state; a copy lives while it runs.
#pragma once

#include <windows.h>

#include <string>

namespace panelhost {

// Runs this process's command line, unchanged, in a child process and
// returns its exit code: this program itself, or a copy of it, made in a
// folder of its own under the temporary folder with the stand-in
// SimConnect.dll beside it, as beside this program, and removed after. The
// copy carries `version` (A.B.C.D; empty: this program's own). With quietWine
// the child runs without Wine's own chatter: WINEDEBUG=-all for its debug
// channels, and where the system has no sound card, a copy that Wine runs
// without its ALSA driver (a setting of Wine's for that copy's name alone,
// removed with it), whose complaints about the missing card nothing else
// keeps off the terminal. 2 (and why, on stderr) when the copy cannot be
// made or stamped.
int RunInChild(const std::string& version, bool quietWine);

// Runs this process's command line, unchanged, in another panelhost (the
// other width's) and returns its exit code: that program is no copy of this
// one, and runs on in a child of its own as it needs.
int RunInProgram(const std::string& program);

// A job whose processes end when its last handle closes: when the process
// that holds it ends, however it ends (killed too). Its handle is not
// inherited. Null when the system gives none.
HANDLE NewEndingJob();

// CreateProcessW of `program` with `commandLine`, handles inherited, tried
// again while Wine's busy server fails it with an internal error; false and
// the last error in `why` when it does not start.
bool StartProcess(const std::string& program, const std::wstring& commandLine, DWORD flags, STARTUPINFOW* startup,
                  PROCESS_INFORMATION* process, DWORD* why);

// Puts this process in an ending job of its own, once, before it starts
// children: a child is in the job from the moment it is made (a process's
// children are born in its job), so a kill of this process between a
// child's start and its own job's assignment still ends that child.
void EnterEndingJob();

// Removes what runs that were killed left: the copies' folders under the
// temporary folder and their Wine settings, each of a run (the process id in
// its name) that is gone or is no panelhost. A living run's are left alone.
void SweepLeftCopies();

// For a child that ends itself cleanly when asked (the studio, which writes
// its session's files first): from now on Ctrl-C or a closed console sets
// `event` (an inheritable event the child waits on) instead of ending the
// child, and this process goes on waiting for it. Null: the child is ended.
void EndChildBy(HANDLE event);

// Whether this process is such a child: it runs the command line itself.
bool IsChildRun();

// Whether Wine would print its own chatter on this run's terminal: under
// Wine, unless WINEDEBUG is -all and ALSA has a sound card or its own setup.
bool WineWouldChatter();

}  // namespace panelhost
