// Correct: when the user closes its settings window it only keeps how
// often its button was pressed, and leaves the window, which is the
// host's, where it is. filter-check must pass it. Built only for the
// filter-check test.
#define FAULTY_TITLE "legal close keeps window"
#define FAULTY_BUTTON "count"
#include "button_plugin.h"

static int presses;

static void on_message(UINT message)
{
    HostFunctions* host = filter_table.host_functions;
    if (message == WM_CLOSE && host) host->save_setting(&filter_table, "presses", presses);
}

static BOOL on_press(HostFunctions*, EditHandle)
{
    ++presses;
    return FALSE;
}
