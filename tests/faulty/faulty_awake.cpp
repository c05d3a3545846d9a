// Deliberately faulty: its command keeps the machine and the display awake
// while it walks the project, and the way out with no project open skips
// letting them sleep again. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty awake"
#define FAULTY_BUTTON "walk"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
    if (!host->has_project(edit)) return FALSE;   // the fault: still kept awake
    for (int f = 0; f < host->frame_total(edit); ++f) host->current_frame(edit);
    SetThreadExecutionState(ES_CONTINUOUS);
    return FALSE;
}

#include "button_plugin.h"
