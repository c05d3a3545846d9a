// Deliberately faulty: its button passes WM_COMMAND on to its own window,
// which hands it back, without end. Built only for the filter-check test.
#define FAULTY_TITLE "faulty reentry"
#define FAULTY_BUTTON "go"
#include "button_plugin.h"
static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle)
{
    SendMessageA(filter_table.window, WM_COMMAND, CHECKBOX_ID_BASE, 0);
    return FALSE;
}
