// Deliberately faulty: its button flips the current frame's mark without
// looking at whether reading the frame's status worked. Built only for the
// filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty rewrite"
#define FAULTY_BUTTON "flip"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int frame = host->current_frame(edit);
    FrameState state = {};
    host->read_frame_state(edit, frame, &state);   // the fault: its answer is not looked at
    state.frame_flags ^= FRAME_FLAG_MARK;
    return host->write_frame_state(edit, frame, &state);
}

#include "button_plugin.h"
