// Correct: on_init answers 0 when it finds no timeline component, and its
// button then does nothing, as the host may still deliver it. filter-check
// must pass it. Built only for its test.
#define FAULTY_TITLE "legal start"
#define FAULTY_BUTTON "scene"
#define FAULTY_ON_INIT start
#include "button_plugin.h"

#include "find_timeline.h"

static FilterTable* timeline;

static BOOL start(FilterTable* table)
{
    timeline = find_timeline(table);
    return timeline != nullptr;
}

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    if (timeline && timeline->window)
        PostMessageA(timeline->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
    return FALSE;
}
