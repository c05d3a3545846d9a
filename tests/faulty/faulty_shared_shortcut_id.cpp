// Deliberately faulty: its second shortcut is registered with the first
// one's id, a copy and paste left as it was: "next frame" sends the id of
// "previous frame" and does what that does. Built only for the filter-check
// test.
#define FAULTY_TITLE "faulty shared shortcut id"
#define FAULTY_BUTTON "previous frame"
#include "button_plugin.h"

static void on_message(UINT m)
{
    if (m != MSG_WINDOW_READY) return;
    HostFunctions* host = filter_table.host_functions;
    host->add_shortcut_command(&filter_table, "previous frame", filter_table.window,
                               CHECKBOX_ID_BASE, VK_LEFT, 2);
    host->add_shortcut_command(&filter_table, "next frame", filter_table.window,
                               CHECKBOX_ID_BASE, VK_RIGHT, 2);   // the fault: the id above
}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int previous = host->current_frame(edit) - 1;
    return previous >= 0 && host->jump_to_frame(edit, previous);
}
