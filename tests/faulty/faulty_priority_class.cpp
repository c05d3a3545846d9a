// Deliberately faulty: its button raises the process's priority class for a
// burst of work and then sets it to normal, not to the class it found.
// Built only for the filter-check test.
#define FAULTY_TITLE "faulty priority class"
#define FAULTY_BUTTON "hurry"
#include "button_plugin.h"

static volatile int work;

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    for (int i = 0; i < 1000; ++i) work += i;
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);   // the fault: not what it found
    return FALSE;
}
