// Deliberately faulty: its button starts a timer that refreshes its window,
// and nothing ever kills it. Built only for the filter-check test.
#define FAULTY_TITLE "faulty timer"
#define FAULTY_BUTTON "start"

#include "button_plugin.h"

const UINT_PTR REFRESH_TIMER = 7;

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    SetTimer(filter_table.window, REFRESH_TIMER, 500, nullptr);   // the fault: never killed
    return FALSE;
}
