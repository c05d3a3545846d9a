// Deliberately faulty: its button doubles its slider's value and asks the
// host to show it, without keeping it within the slider's range. Built only
// for the filter-check test.
#define FAULTY_TITLE "faulty slider range"
#define FAULTY_BUTTON "double"
#define FAULTY_SLIDER_NAME "strength"
#define FAULTY_SLIDER_MIN 1
#define FAULTY_SLIDER_MAX 100
#define FAULTY_SLIDER_DEFAULT 40
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle)
{
    filter_table.slider_values[0] *= 2;   // the fault: 80 becomes 160, past the maximum
    host->redraw_filter_window(&filter_table);
    return FALSE;
}
