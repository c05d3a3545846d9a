// Deliberately faulty: its command moves the pointer onto the settings
// window's button to show the user where to click next, and leaves it
// there. Built only for the filter-check test.
#define FAULTY_TITLE "faulty pointer moved"
#define FAULTY_BUTTON "show me"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    RECT r;
    if (!GetWindowRect(filter_table.window, &r)) return FALSE;
    SetCursorPos(r.left + 20, r.top + 20);   // the fault: never put back
    return FALSE;
}
