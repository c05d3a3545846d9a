// Deliberately faulty: its button steps to the next frame without looking
// at the project's end. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty next"
#define FAULTY_BUTTON "next"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    return host->jump_to_frame(edit, host->current_frame(edit) + 1);   // the fault
}

#include "button_plugin.h"
