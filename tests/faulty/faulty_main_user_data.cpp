// Deliberately faulty: its button remembers the current frame in the host's
// main window, in the GWLP_USERDATA the host keeps its own data in. Built
// only for the filter-check test.
#define FAULTY_TITLE "faulty main user data"
#define FAULTY_BUTTON "remember"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    HWND main_window = GetWindow(filter_table.window, GW_OWNER);
    if (!main_window || !host->has_project(edit)) return FALSE;
    SetWindowLongPtrA(main_window, GWLP_USERDATA, host->current_frame(edit) + 1);   // the fault
    return FALSE;
}
