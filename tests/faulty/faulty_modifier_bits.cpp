// Deliberately faulty: registers its shortcut with a modifier bit the host
// does not know (8, taken for the Windows key). Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty modifier bits"
#define FAULTY_BUTTON "next"
#include "button_plugin.h"

static void on_message(UINT m)
{
    if (m != MSG_WINDOW_READY) return;
    filter_table.host_functions->add_shortcut_command(&filter_table, "next frame",
                                                      filter_table.window, CHECKBOX_ID_BASE,
                                                      VK_RIGHT, 2 | 8);
}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int next = host->current_frame(edit) + 1;
    return next < host->frame_total(edit) && host->jump_to_frame(edit, next);
}
