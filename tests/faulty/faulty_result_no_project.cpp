// Deliberately faulty: its button always answers that it changed the
// project, even when there is none. Built only for the filter-check test.
#define FAULTY_TITLE "faulty result no project"
#define FAULTY_BUTTON "select all"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    int total = host->has_project(edit) ? host->frame_total(edit) : 0;
    if (total > 0) host->write_selection(edit, 0, total - 1);
    return TRUE;   // the fault: also when nothing was done
}
