// Entry point of every test program: GoogleTest over the test host.
#include <gtest/gtest.h>

#include "testhost.h"

#include <stdio.h>

// A fault in a plug-in (a read past a block, an overrun buffer) ends the
// program at once with a message, instead of waiting on Wine's debugger
// until the test's time runs out.
static LONG WINAPI report_fault(EXCEPTION_POINTERS* info)
{
    fprintf(stderr, "fault 0x%08lx at %p\n", info->ExceptionRecord->ExceptionCode,
            info->ExceptionRecord->ExceptionAddress);
    fflush(stderr);
    ExitProcess(3);
}

int main(int argc, char** argv)
{
    SetUnhandledExceptionFilter(report_fault);
    testing::InitGoogleTest(&argc, argv);
    testhost::host();  // services ready before the first plug-in loads
    return RUN_ALL_TESTS();
}
