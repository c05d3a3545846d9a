// Legal: its button puts its slider back to the default and answers
// nonzero, so that the host shows the picture the setting now gives, with
// or without a project. Built only for the filter-check test.
#define FAULTY_TITLE "legal reset result"
#define FAULTY_BUTTON "reset"
#define FAULTY_SLIDER_NAME "strength"
#define FAULTY_SLIDER_MIN 0
#define FAULTY_SLIDER_MAX 100
#define FAULTY_SLIDER_DEFAULT 50
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle)
{
    int32_t& value = filter_table.slider_values[0];
    // A second press finds it at the default already: nothing to show.
    if (value == FAULTY_SLIDER_DEFAULT) value = FAULTY_SLIDER_MAX;
    else value = FAULTY_SLIDER_DEFAULT;
    host->redraw_filter_window(&filter_table);
    return TRUE;
}
