// Legal: its button selects the current frame alone. It reads the selection
// only to leave a selection that is already that frame alone, so a refused
// read changes nothing of what it sets. Built only for the filter-check test.
#define FAULTY_TITLE "legal frame selection"
#define FAULTY_BUTTON "select this frame"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int current = host->current_frame(edit);
    if (current < 0 || current >= host->frame_total(edit)) return FALSE;
    int start = -1, end = -1;
    if (host->read_selection(edit, &start, &end) && start == current && end == current)
        return FALSE;
    return host->write_selection(edit, current, current) ? TRUE : FALSE;
}
