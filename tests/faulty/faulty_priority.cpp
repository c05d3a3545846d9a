// Deliberately faulty: its command lowers the host thread's priority for a long task, to
// keep the system responsive, and never raises it again. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty priority"
#define FAULTY_BUTTON "render"

static void on_message(UINT) {}
static volatile int work;

static BOOL on_press(HostFunctions*, EditHandle)
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);   // the fault: not put back
    for (int i = 0; i < 1000; ++i) work += i;
    return FALSE;
}

#include "button_plugin.h"
