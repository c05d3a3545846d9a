// Deliberately faulty: its button freezes the host's main window while it
// works, and the way out with no project open never thaws it. Built only
// for the filter-check test.
#define FAULTY_TITLE "faulty lock update"
#define FAULTY_BUTTON "mark all"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    LockWindowUpdate(GetWindow(filter_table.window, GW_OWNER));
    if (!host->has_project(edit)) return FALSE;   // the fault: still locked
    int total = host->frame_total(edit), changed = 0;
    for (int f = 0; f < total; ++f) {
        FrameState state;
        if (!host->read_frame_state(edit, f, &state) || (state.frame_flags & FRAME_FLAG_MARK)) continue;
        if (!changed) host->push_undo(edit);
        state.frame_flags |= FRAME_FLAG_MARK;
        if (host->write_frame_state(edit, f, &state)) changed = 1;
    }
    LockWindowUpdate(nullptr);
    return changed;
}
