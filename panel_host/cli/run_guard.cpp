// A run's guard: the time-limit thread, the crash filter and the console's
// interruption, each ending the process with exit 2 and its reason. Its
// words are written straight to the error handle, since a crash or a
// spinning module may hold the C library's own locks. State: the limit's
// thread and the reasons' texts, once a process.
#include "run_guard.h"

#include <windows.h>

#include <stdio.h>   // snprintf
#include <string.h>  // strlen

#include "console_text.h"  // ShowPrintedNow

namespace panelhost {

const char* const RUN_TIMED_OUT_WORDS = "the run did not finish in";
const char* const MODULE_CRASHED_WORDS = "the module crashed:";

namespace {

enum { EXIT_ENDED = 2 };  // every guarded end: the run did not give its verdicts

double limitSeconds = 0;

void Say(const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

void End(const char* why) {
    char line[512];
    snprintf(line, sizeof(line), "\npanelhost: %s\n", why);
    ShowPrintedNow();  // what the run printed before, on a console, ahead of why it ends
    Say(line);
    TerminateProcess(GetCurrentProcess(), EXIT_ENDED);
}

DWORD WINAPI WatchTheClock(void*) {
    Sleep(static_cast<DWORD>(limitSeconds * 1000.0));
    char why[160];
    snprintf(why, sizeof(why), "%s %s (its time limit; --timeout SECONDS sets another): ended", RUN_TIMED_OUT_WORDS,
             LimitText(limitSeconds).c_str());
    End(why);
    return 0;
}

// "spin.dll+0x1234": the file an address lies in, and where in it.
void PlaceOf(const void* address, char* text, size_t size) {
    HMODULE module = nullptr;
    char path[MAX_PATH] = "";
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*>(address), &module) ||
        GetModuleFileNameA(module, path, MAX_PATH) == 0) {
        snprintf(text, size, "0x%llx (in no module)", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
        return;
    }
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) name = *c == '\\' || *c == '/' ? c + 1 : name;
    snprintf(text, size, "%s+0x%llx", name,
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(module)));
}

LONG WINAPI SayTheCrash(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    char place[MAX_PATH + 40];
    PlaceOf(record->ExceptionAddress, place, sizeof(place));
    // A fault in panelhost's own code is panelhost's, not the module's.
    HMODULE own = GetModuleHandleA(nullptr), at = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<const char*>(record->ExceptionAddress), &at);
    char access[80] = "";
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        ULONG_PTR kind = record->ExceptionInformation[0];
        snprintf(access, sizeof(access), " (%s address 0x%llx)", kind == 1 ? "writing" : kind == 8 ? "running" : "reading",
                 static_cast<unsigned long long>(record->ExceptionInformation[1]));
    }
    char why[MAX_PATH + 200];
    snprintf(why, sizeof(why), "%s exception 0x%08lX in %s%s", at == own ? "panelhost crashed:" : MODULE_CRASHED_WORDS,
             static_cast<unsigned long>(record->ExceptionCode), place, access);
    End(why);
    return EXCEPTION_EXECUTE_HANDLER;
}

BOOL WINAPI SayTheInterruption(DWORD event) {
    End(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? "interrupted (Ctrl-C): the run did not finish"
                                                           : "interrupted (its console closed): the run did not finish");
    return TRUE;
}

}  // namespace

double DefaultTimeLimitSeconds(double scenarioSeconds) {
    return TIME_ALLOWANCE_SECONDS + TIME_LENGTHS * (scenarioSeconds > 0 ? scenarioSeconds : 0);
}

std::string LimitText(double seconds) {
    char text[32];
    snprintf(text, sizeof(text), "%g s", seconds);
    return text;
}

void GuardCrashes() {
    SetUnhandledExceptionFilter(SayTheCrash);
    // No box of Windows' own for a fault: the filter says it.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // Ctrl-C reaches this process even where it was started to ignore it
    // (Wine starts a 64-bit program so from a shell).
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(SayTheInterruption, TRUE);
}

void GuardTimeLimit(double seconds) {
    if (seconds <= 0 || limitSeconds > 0) return;
    limitSeconds = seconds;
    HANDLE thread = CreateThread(nullptr, 0, WatchTheClock, nullptr, 0, nullptr);
    if (thread != nullptr) CloseHandle(thread);
}

}  // namespace panelhost
