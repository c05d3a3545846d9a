// Deliberately faulty: its button marks the selection's frames by a
// recursion one call deep per frame. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty recurse"
#define FAULTY_BUTTON "mark all"

static void on_message(UINT) {}

static void mark_from(HostFunctions* host, EditHandle edit, int frame, int end)
{
    if (frame > end) return;
    volatile char scratch[256];   // a frame's worth of stack
    scratch[0] = 0;
    FrameState status;
    if (host->read_frame_state(edit, frame, &status)) {
        status.frame_flags ^= FRAME_FLAG_MARK;
        host->write_frame_state(edit, frame, &status);
    }
    mark_from(host, edit, frame + 1, end);   // the fault: as deep as the selection
    scratch[1] = scratch[0];
}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    int start, end;
    if (!host->read_selection(edit, &start, &end)) return FALSE;
    mark_from(host, edit, start, end);
    return TRUE;
}

#include "button_plugin.h"
