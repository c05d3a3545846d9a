// Legal: its button keeps the frame it was pressed on in its settings
// window's GWLP_USERDATA and reads it back on the next press: the window is
// the one the host hands it to work in, so this is only noted. Built only
// for the filter-check test.
#define FAULTY_TITLE "legal settings user data"
#define FAULTY_BUTTON "remember"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    LONG_PTR last = GetWindowLongPtrA(filter_table.window, GWLP_USERDATA);
    SetWindowLongPtrA(filter_table.window, GWLP_USERDATA, host->current_frame(edit) + 1);
    if (last > 0 && last - 1 < host->frame_total(edit)) host->jump_to_frame(edit, (int)last - 1);
    return FALSE;
}
