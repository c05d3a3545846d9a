// Deliberately faulty: numbers its shortcuts from 100000, above what the low
// word of MSG_SHORTCUT_COMMAND's wparam carries, so each comes back as
// another id and its handler never runs. Built only for the filter-check
// test.
#define FAULTY_TITLE "faulty wide shortcut id"
#define FAULTY_BUTTON "next"
#include "button_plugin.h"

static const int SHORTCUT_BASE = 100000;

static void on_message(UINT m)
{
    if (m != MSG_WINDOW_READY) return;
    filter_table.host_functions->add_shortcut_command(&filter_table, "next frame",
                                                      filter_table.window, SHORTCUT_BASE,
                                                      VK_RIGHT, 2);
}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int next = host->current_frame(edit) + 1;
    return next < host->frame_total(edit) && host->jump_to_frame(edit, next);
}
