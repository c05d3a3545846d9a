// Deliberately faulty: it opens a console for its trace lines at the start
// and never closes it. Built only for the filter-check test.
#define FAULTY_TITLE "faulty console"
#define FAULTY_BUTTON "trace"
#define FAULTY_ON_INIT start
#include "button_plugin.h"

static BOOL start(FilterTable*)
{
    AllocConsole();   // the fault: no FreeConsole in an on_exit
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
