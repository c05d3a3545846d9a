// Deliberately faulty: its button walks the selection in quarter steps, and
// a selection of one frame makes the step 0. Built only for the filter-check
// test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty loop"
#define FAULTY_BUTTON "scan"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    int start = 0, end = 0;
    if (!host->read_selection(edit, &start, &end)) return FALSE;
    int step = (end - start) / 4;   // the fault: 0 for a short selection
    int marked = 0;
    for (int f = start; f <= end; f += step) {
        FrameState s;
        if (host->read_frame_state(edit, f, &s) && (s.frame_flags & FRAME_FLAG_MARK)) ++marked;
    }
    return marked ? host->jump_to_frame(edit, start) : FALSE;
}

#include "button_plugin.h"
