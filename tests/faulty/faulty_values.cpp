// Deliberately faulty: its button clears every checkbox with <= in the loop,
// one past the host's array. Built only for the filter-check test.
#define FAULTY_TITLE "faulty values"
#define FAULTY_BUTTON "clear"
#include "button_plugin.h"
static void on_message(UINT) {}
static BOOL on_press(HostFunctions* host, EditHandle)
{
    for (int n = 1; n <= filter_table.checkbox_count; ++n) filter_table.checkbox_values[n] = 0;
    host->redraw_filter_window(&filter_table);
    return FALSE;
}
