// Deliberately faulty: its window message handler was copied from a
// program's main window, and answers WM_DESTROY with PostQuitMessage, which
// ends the host's message loop. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty quit"
#define FAULTY_BUTTON "go"

static void on_message(UINT message)
{
    if (message == WM_DESTROY) PostQuitMessage(0);   // the fault: the loop is the host's
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

#include "button_plugin.h"
