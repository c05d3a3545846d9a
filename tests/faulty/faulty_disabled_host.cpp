// Deliberately faulty: its button disables the host's main window while it
// works, and gives up without enabling it again when no project is open.
// Built only for the filter-check test.
#define FAULTY_TITLE "faulty disabled host"
#define FAULTY_BUTTON "renumber"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    HWND main_window = GetWindow(filter_table.window, GW_OWNER);
    EnableWindow(main_window, FALSE);
    if (!host->has_project(edit)) return FALSE;   // the fault: still disabled
    host->jump_to_frame(edit, 0);
    EnableWindow(main_window, TRUE);
    return TRUE;
}
