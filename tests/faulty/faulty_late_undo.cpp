// Deliberately faulty: its button marks the current frame and takes the
// undo point after it, so an undo keeps the mark it was to take back.
// Built only for the filter-check test.
#define FAULTY_TITLE "faulty late undo"
#define FAULTY_BUTTON "mark"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int current = host->current_frame(edit);
    FrameState s;
    if (!host->read_frame_state(edit, current, &s)) return FALSE;
    s.frame_flags |= FRAME_FLAG_MARK;
    if (!host->write_frame_state(edit, current, &s)) return FALSE;
    host->push_undo(edit);   // the fault: the state before the mark is gone by now
    return TRUE;
}
