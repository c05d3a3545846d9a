// Deliberately faulty: its button reports how many marks it found in its
// settings window's caption and never puts the title back. Built only for
// the filter-check test.
#define FAULTY_TITLE "faulty caption left"
#define FAULTY_BUTTON "count marks"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int marks = 0, total = host->frame_total(edit);
    for (int f = 0; f < total; ++f) {
        FrameState state;
        if (host->read_frame_state(edit, f, &state) && (state.frame_flags & FRAME_FLAG_MARK)) ++marks;
    }
    char caption[64];
    wsprintfA(caption, "%d marks", marks);
    SetWindowTextA(filter_table.window, caption);   // the fault: the title never comes back
    return FALSE;
}
