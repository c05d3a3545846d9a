// Deliberately faulty: when the user closes its settings window it ends
// the thread's message loop, as a program of its own would. Built only
// for the filter-check test.
#define FAULTY_TITLE "faulty close quit"
#define FAULTY_BUTTON "go"
#include "button_plugin.h"

static void on_message(UINT m)
{
    if (m == WM_CLOSE) PostQuitMessage(0);   // the fault: the loop is the host's
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
