// Deliberately faulty: its button hides its second checkbox by lowering the
// record's checkbox count, after the host built the window from it. Built
// only for the filter-check test.
#define FAULTY_TITLE "faulty record count"
#define FAULTY_BUTTON "simple"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle)
{
    filter_table.checkbox_count = 0;   // the fault: the record is the host's to read as it was
    host->redraw_filter_window(&filter_table);
    return FALSE;
}
