// Deliberately faulty: it registers its shortcut with the host's main
// window instead of its own. Built only for the filter-check test.
#define FAULTY_TITLE "faulty shortcut"
#define FAULTY_BUTTON "go"
#include "button_plugin.h"
static void on_message(UINT m)
{
    if (m == MSG_WINDOW_READY)
        filter_table.host_functions->add_shortcut_command(&filter_table, "go", GetWindow(filter_table.window, GW_OWNER),
                                                          CHECKBOX_ID_BASE, 0, 0);
}
static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int f = host->current_frame(edit);
    return host->jump_to_frame(edit, f > 0 ? f - 1 : 0);
}
