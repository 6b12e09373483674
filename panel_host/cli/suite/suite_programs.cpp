// Child processes with their output in a file, each in a job that ends it
// with the suite. Holds no state.
#include "suite_programs.h"

#include "../host_relaunch.h"  // StartProcess, NewEndingJob, EnterEndingJob
#include "../text_encoding.h"  // Widen

namespace panelhost {

// Starts a program with its output going to a file, and carries it through to its exit code.
// StartChild hands the process and job handles to the caller's ChildRun; EndChild only terminates
// and closes neither, so FinishChild has to follow however the child ended. FinishChild clears the
// handles, so calling it again returns 1.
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
    DWORD why = 0;
    // Started suspended so that it joins its job before running any code; a process it started
    // earlier would be outside the job.
    bool started = StartProcess(program, Widen(commandLine), CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP, &startup,
                                &process, &why);
    // The suite's own handle is closed whether or not the start succeeded; a started child writes
    // through its inherited one.
    CloseHandle(output);
    if (!started) {
        *error = "cannot start " + program + " (error " + std::to_string(why) + ")";
        return false;
    }
    child->job = NewEndingJob();
    // A job the process could not join is dropped, so that EndChild falls back to ending the
    // process itself.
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
    // Waits without limit, since the exit code is final only once the process has ended.
    WaitForSingleObject(child->process, INFINITE);
    GetExitCodeProcess(child->process, &code);
    CloseHandle(child->process);
    child->process = nullptr;
    if (child->job != nullptr) CloseHandle(child->job), child->job = nullptr;
    return static_cast<int>(code);
}

}  // namespace panelhost
