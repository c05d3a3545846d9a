// Entry point of every test program: GoogleTest over the test host.
#include <gtest/gtest.h>

#include "testhost.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

// A fault outside any plug-in call (in the test itself) ends the program at
// once with a message, instead of waiting on Wine's debugger until the
// test's time runs out.
LONG WINAPI report_fault(EXCEPTION_POINTERS* info)
{
    fprintf(stderr, "fault 0x%08lx at %p\n", info->ExceptionRecord->ExceptionCode,
            info->ExceptionRecord->ExceptionAddress);
    fflush(stderr);
    ExitProcess(3);
}

// Whatever the test host saw a plug-in do against the host's contract
// during a test fails that test, whatever the test itself asserted. What it
// saw between tests (a suite's set-up or tear-down: on_init, on_exit) fails
// the next test, and what came after the last one fails the program.
class ViolationCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        for (const testhost::Violation& v : testhost::take_violations())
            ADD_FAILURE() << "the host saw, before this test: " << v.sentence;
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        for (const testhost::Violation& v : testhost::take_violations())
            ADD_FAILURE() << "the host saw: " << v.sentence;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    SetUnhandledExceptionFilter(report_fault);
    testing::InitGoogleTest(&argc, argv);
    testhost::host();  // services ready before the first plug-in loads
    testhost::install_fault_guard();
    // Appended last, it hears of a test's end before the printer does.
    testing::UnitTest::GetInstance()->listeners().Append(new ViolationCheck);
    int failed = RUN_ALL_TESTS();
    std::vector<testhost::Violation> late = testhost::take_violations();
    for (const testhost::Violation& v : late)
        fprintf(stderr, "the host saw, after the last test: %s\n", v.sentence.c_str());
    return failed || !late.empty() ? 1 : 0;
}
