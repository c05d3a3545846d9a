// Deliberately faulty: its command pins the host thread to the first
// processor for steady timing and never lets it go. Built only for the
// filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty affinity"
#define FAULTY_BUTTON "time"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    SetThreadAffinityMask(GetCurrentThread(), 1);   // the fault: the old mask is not put back
    return FALSE;
}

#include "button_plugin.h"
