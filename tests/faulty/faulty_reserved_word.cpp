// Deliberately faulty: its button keeps the frame it remembers in a
// reserved word of its record. Built only for the filter-check test.
#define FAULTY_TITLE "faulty reserved word"
#define FAULTY_BUTTON "remember"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    filter_table.reserved_70 = (uint32_t)host->current_frame(edit) + 1;   // the fault
    return FALSE;
}
