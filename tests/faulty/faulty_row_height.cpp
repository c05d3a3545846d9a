// Deliberately faulty: its button switches the layer its slider names, with
// the row height looked up straight from the timeline's "small_layer"
// setting, which holds whatever the user wrote. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty row height"
#define FAULTY_BUTTON "switch"
#define FAULTY_SLIDER_NAME "layer"
#define FAULTY_SLIDER_MIN 1
#define FAULTY_SLIDER_MAX 20
#define FAULTY_SLIDER_DEFAULT 3
#define FAULTY_ON_INIT start
#include "button_plugin.h"
#include "find_timeline.h"

static FilterTable* timeline;
// Three heights, then what the linker happens to put next.
static const int row_heights[] = {31, 26, 22, 0, 0, 0, 0, 0};

static BOOL start(FilterTable* t)
{
    timeline = find_timeline(t);
    return timeline != nullptr;
}

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!timeline || !host->has_project(edit)) return FALSE;
    int setting = host->load_setting(timeline, "small_layer", 0);
    if (setting < 0 || setting > 7) return FALSE;
    int h = row_heights[setting];   // the fault: 3 and more are no height
    int layer = filter_table.slider_values[0];
    LPARAM at = MAKELPARAM(0, 42 + (layer - 1) * h + h - h / 2);
    SendMessageA(timeline->window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(timeline->window, WM_LBUTTONUP, 0, at);
    return FALSE;
}
