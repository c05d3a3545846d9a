// Deliberately faulty: when the user closes its settings window it
// destroys it, though the host made the window and keeps using it. Built
// only for the filter-check test.
#define FAULTY_TITLE "faulty close destroy"
#define FAULTY_BUTTON "nothing"
#include "button_plugin.h"

static void on_message(UINT message)
{
    if (message == WM_CLOSE) DestroyWindow(filter_table.window);   // the fault
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
