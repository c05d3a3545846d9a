// Deliberately faulty: it shows the current frame in its window's caption,
// built on the stack in room for the frames of a short project, so that
// frame 100000 of 100000 runs over it. Built only for the filter-check test.
#define FAULTY_TITLE "faulty caption"
#define FAULTY_BUTTON "show"
#include "button_plugin.h"

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    char caption[16];   // the fault: "frame 100000 / 100000" needs 22
    int frame = host->current_frame(edit) + 1;
    int total = host->frame_total(edit);
    wsprintfA(caption, "frame %d / %d", frame, total);
    SetWindowTextA(filter_table.window, caption);
    return FALSE;
}

static void on_message(UINT) {}
