// Deliberately faulty: its button drags the timeline's zoom gauge to the
// step its slider names, with a press and a move but no release, so the
// component takes its button for held down. Built only for the filter-check
// test.
#define FAULTY_TITLE "faulty press only"
#define FAULTY_BUTTON "zoom"
#define FAULTY_SLIDER_NAME "step"
#define FAULTY_SLIDER_MIN 0
#define FAULTY_SLIDER_MAX 26
#define FAULTY_SLIDER_DEFAULT 13
#define FAULTY_ON_INIT start
#include "button_plugin.h"
#include "find_timeline.h"

static FilterTable* timeline;

static BOOL start(FilterTable* t)
{
    timeline = find_timeline(t);
    return timeline != nullptr;
}

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!timeline || !host->has_project(edit)) return FALSE;
    LPARAM at = MAKELPARAM(3 + 2 * filter_table.slider_values[0] + 1, 32);
    PostMessageA(timeline->window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(timeline->window, WM_MOUSEMOVE, MK_LBUTTON, at);   // the fault: no WM_LBUTTONUP
    return FALSE;
}
