// Deliberately faulty: its command captures the mouse to its settings
// window to pick a point on the screen, which only a click it never gets
// would release. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty capture"
#define FAULTY_BUTTON "pick"

#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    SetCapture(filter_table.window);   // the fault: nothing releases it
    return FALSE;
}
