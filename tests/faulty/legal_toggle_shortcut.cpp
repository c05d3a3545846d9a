// Correct: its button, and the shortcut registered with the button's id,
// turn a mark on the current frame on and off: every other press asks the
// host nothing, since it only forgets the frame it marked. filter-check must
// pass it. Built only for the filter-check test.
#define FAULTY_TITLE "legal toggle shortcut"
#define FAULTY_BUTTON "mark here"
#include "button_plugin.h"

static bool marking;

static void on_message(UINT m)
{
    if (m == MSG_WINDOW_READY)
        filter_table.host_functions->add_shortcut_command(&filter_table, "mark here",
                                                          filter_table.window, CHECKBOX_ID_BASE,
                                                          'M', 2);
}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    marking = !marking;
    if (!marking || !host->has_project(edit)) return FALSE;
    FrameState s;
    int current = host->current_frame(edit);
    if (!host->read_frame_state(edit, current, &s)) return FALSE;
    s.frame_flags |= FRAME_FLAG_MARK;
    return host->write_frame_state(edit, current, &s);
}
