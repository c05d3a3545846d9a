// Entry point of every test program: GoogleTest over the test host.
#include <gtest/gtest.h>

#include "fault_guard.h"
#include "testhost.h"

#include <stdio.h>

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
// during a test fails that test, whatever the test itself asserted.
class ViolationCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { testhost::take_violations(); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        for (const std::string& v : testhost::take_violations())
            ADD_FAILURE() << "the host saw: " << v;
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
    return RUN_ALL_TESTS();
}
