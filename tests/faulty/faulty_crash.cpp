// Deliberately faulty: on_window_message crashes on one message number. Its
// push button works, so the checks after the crash have something to do.
// Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty crash"
#define FAULTY_BUTTON "press"

static void on_message(UINT message)
{
    if (message == 0x0ABC) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;   // the fault
    }
}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    host->has_project(edit);
    return FALSE;
}

#include "button_plugin.h"
