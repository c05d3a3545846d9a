// Deliberately faulty: its button moves the selection one frame on without
// looking at whether the host gave one; it only keeps the end inside the
// project. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty ignored selection"
#define FAULTY_BUTTON "nudge"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int start, end;
    host->read_selection(edit, &start, &end);   // the fault: its answer is not looked at
    if (end + 1 > host->frame_total(edit) - 1) return FALSE;
    return host->write_selection(edit, start + 1, end + 1);
}

#include "button_plugin.h"
