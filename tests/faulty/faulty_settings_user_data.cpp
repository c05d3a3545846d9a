// Deliberately faulty: its button keeps the frame it was pressed on in its
// settings window's GWLP_USERDATA, as if the window were its own; the host
// made it and keeps its own data there. Built only for the filter-check test.
#define FAULTY_TITLE "faulty settings user data"
#define FAULTY_BUTTON "remember"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    SetWindowLongPtrA(filter_table.window, GWLP_USERDATA, host->current_frame(edit) + 1);   // the fault
    return FALSE;
}
