// Deliberately faulty: its push button uses the selection without looking
// at whether the host gave one. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty unchecked"
#define FAULTY_BUTTON "step"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int start = -1, end = -1;
    host->read_selection(edit, &start, &end);   // the fault: its answer is not looked at
    host->jump_to_frame(edit, start);
    host->write_selection(edit, start + 1, end + 1);
    return TRUE;
}

#include "button_plugin.h"
