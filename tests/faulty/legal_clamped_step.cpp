// Correct: its button steps the current frame ten frames on, clamped into
// the project as the host reports it, so a count the host refuses lands on
// frame 0. filter-check must pass it. Built only for the filter-check test.
#define FAULTY_TITLE "legal clamped step"
#define FAULTY_BUTTON "ten on"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int total = host->frame_total(edit), current = host->current_frame(edit);
    int to = current + 10;
    if (to >= total) to = total - 1;
    if (to < 0) to = 0;
    if (to == current) return FALSE;
    return host->jump_to_frame(edit, to);
}
