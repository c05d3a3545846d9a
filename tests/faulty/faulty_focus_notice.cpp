// Deliberately faulty: it puts the keyboard focus on its settings window
// whenever the host says the edit changed, to show its state. Built only
// for the filter-check test.
#define FAULTY_TITLE "faulty focus notice"
#define FAULTY_BUTTON "show"
#include "button_plugin.h"

static void on_message(UINT m)
{
    if (m == MSG_EDIT_CHANGED) SetFocus(filter_table.window);   // the fault
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
