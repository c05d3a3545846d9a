// Deliberately faulty: its command hides the cursor while it works and shows it again only
// when the work succeeded. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty cursor"
#define FAULTY_BUTTON "busy"

static void on_message(UINT) {}
static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    ShowCursor(FALSE);
    if (!host->has_project(edit) || host->frame_total(edit) < 1000) return FALSE;   // the fault
    ShowCursor(TRUE);
    return FALSE;
}

#include "button_plugin.h"
