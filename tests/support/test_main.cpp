// Test programs' entry point: the host's main window exists before any test,
// as the simulator's does. A crash on any thread ends the program at once
// with its code, rather than waiting in Wine's debugger until ctest's timeout.
// A run that passed but skipped a test exits with KX4_SKIPPED_EXIT_CODE, which
// ctest shows as skipped (kx4_test sets it as the test's SKIP_RETURN_CODE).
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
    int result = RUN_ALL_TESTS();
    if (result != 0) return result;
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    if (run.skipped_test_count() == 0) return 0;
    printf("%d of %d tests skipped: the program did not pass whole\n", run.skipped_test_count(),
           run.test_to_run_count());
    return KX4_SKIPPED_EXIT_CODE;
}
