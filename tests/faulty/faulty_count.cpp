// Deliberately faulty: its button adds a frame at the end from a frame count
// it does not look at, so a refused count makes a 1-frame project. Built
// only for the filter-check test.
#define FAULTY_TITLE "faulty count"
#define FAULTY_BUTTON "add"

#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int frames = host->frame_total(edit);   // the fault: 0 when refused
    return host->set_frame_total(edit, frames + 1) != 0;
}
