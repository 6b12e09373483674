// Test programs' entry point: the host's main window exists before any test,
// as the simulator's does. A crash on any thread ends the program at once
// with its code, rather than waiting in Wine's debugger until ctest's timeout.
#include <gtest/gtest.h>

#include <stdio.h>

#include "gauge_host/panel_host.h"

static LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* exception) {
    DWORD code = exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 0;
    fprintf(stderr, "crash: exception 0x%08lx on thread %lu\n", code, GetCurrentThreadId());
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(EndOnCrash);
    testing::InitGoogleTest(&argc, argv);
    panelhost::EnsureMainWindow();
    return RUN_ALL_TESTS();
}
