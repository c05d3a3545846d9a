// Deliberately faulty: its button clears the marks of the selection and
// takes an undo point before each frame it changes, so one press takes as
// many undos as it cleared marks. Built only for the filter-check test.
#define FAULTY_TITLE "faulty undo per frame"
#define FAULTY_BUTTON "unmark selection"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    int start, end;
    if (!host->has_project(edit) || !host->read_selection(edit, &start, &end)) return FALSE;
    int total = host->frame_total(edit);
    BOOL changed = FALSE;
    for (int f = start < 0 ? 0 : start; f <= end && f < total; ++f) {
        FrameState s;
        if (!host->read_frame_state(edit, f, &s) || !(s.frame_flags & FRAME_FLAG_MARK)) continue;
        host->push_undo(edit);   // the fault: one undo point a frame
        s.frame_flags &= ~FRAME_FLAG_MARK;
        changed |= host->write_frame_state(edit, f, &s);
    }
    return changed;
}
