// Child processes with their output in a file, each in a job that ends it
// with the suite. Holds no state.
#include "suite_programs.h"

#include "../host_relaunch.h"  // NewEndingJob, EnterEndingJob
#include "../text_encoding.h"  // Widen

namespace panelhost {

namespace {
enum { START_ATTEMPTS = 3 };
}  // namespace

bool StartChild(const std::string& program, const std::string& commandLine, const std::string& outputFile,
                ChildRun* child, std::string* error) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE output = CreateFileW(Widen(outputFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        *error = "cannot write " + outputFile + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    EnterEndingJob();
    PROCESS_INFORMATION process = {};
    BOOL started = FALSE;
    DWORD why = 0;
    // Wine's server, busy starting many programs at once, now and then fails
    // a start with an internal error that the next attempt does not meet.
    for (int attempt = 0; attempt < START_ATTEMPTS && !started; ++attempt) {
        std::wstring line = Widen(commandLine);
        started = CreateProcessW(Widen(program).c_str(), &line[0], nullptr, nullptr, TRUE,
                                 CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process);
        why = started ? 0 : GetLastError();
        if (why != ERROR_INTERNAL_ERROR) break;
    }
    CloseHandle(output);
    if (!started) {
        *error = "cannot start " + program + " (error " + std::to_string(why) + ")";
        return false;
    }
    child->job = NewEndingJob();
    if (child->job != nullptr && !AssignProcessToJobObject(child->job, process.hProcess)) {
        CloseHandle(child->job);
        child->job = nullptr;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    child->process = process.hProcess;
    child->startMs = static_cast<double>(GetTickCount64());
    return true;
}

void EndChild(ChildRun* child, int code) {
    if (child->job != nullptr) TerminateJobObject(child->job, static_cast<UINT>(code));
    else if (child->process != nullptr) TerminateProcess(child->process, static_cast<UINT>(code));
}

int FinishChild(ChildRun* child) {
    DWORD code = 1;
    if (child->process == nullptr) return 1;
    WaitForSingleObject(child->process, INFINITE);
    GetExitCodeProcess(child->process, &code);
    CloseHandle(child->process);
    child->process = nullptr;
    if (child->job != nullptr) CloseHandle(child->job), child->job = nullptr;
    return static_cast<int>(code);
}

}  // namespace panelhost
