// Deliberately faulty: its command turns off the system's error boxes to probe a drive, and never
// puts the error mode back. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty error mode"
#define FAULTY_BUTTON "probe"

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle)
{
    SetErrorMode(SEM_FAILCRITICALERRORS);   // the fault: the old mode is not restored
    GetDiskFreeSpaceExA("A:\\", nullptr, nullptr, nullptr);
    return FALSE;
}

#include "button_plugin.h"
