// Deliberately faulty: asks for a 1 ms timer resolution at the start, for
// smooth stepping, and never gives it back, so the whole system keeps it
// after the plug-in is gone. Built only for the filter-check test.
#define FAULTY_TITLE "faulty timer resolution"
#define FAULTY_BUTTON "step"
#define FAULTY_ON_INIT start
#include "button_plugin.h"

#include <mmsystem.h>

static BOOL start(FilterTable*)
{
    timeBeginPeriod(1);   // the fault: no timeEndPeriod, and no on_exit to call it
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
