// Deliberately faulty: its button switches the layer its slider names,
// looking for the timeline at each press and taking its rows for 31 pixels
// high whatever the timeline's "small_layer" setting says. Built only for
// the filter-check test.
#define FAULTY_TITLE "faulty fixed rows"
#define FAULTY_BUTTON "switch"
#define FAULTY_SLIDER_NAME "layer"
#define FAULTY_SLIDER_MIN 1
#define FAULTY_SLIDER_MAX 20
#define FAULTY_SLIDER_DEFAULT 4
#include "button_plugin.h"
#include "find_timeline.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    FilterTable* timeline = find_timeline(&filter_table);
    if (!timeline || !host->has_project(edit)) return FALSE;
    const int h = 31;   // the fault: 26 or 22 with the timeline's smaller rows
    int layer = filter_table.slider_values[0];
    LPARAM at = MAKELPARAM(0, 42 + (layer - 1) * h + h - h / 2);
    PostMessageA(timeline->window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(timeline->window, WM_LBUTTONUP, 0, at);
    return FALSE;
}
