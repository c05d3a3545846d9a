// Deliberately faulty: on_init looks for the timeline component and answers
// 1 whether it found it or not; its button then clicks into the timeline's
// window through the record it never found. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty start"
#define FAULTY_BUTTON "scene"
#define FAULTY_ON_INIT start
#include "button_plugin.h"

#include "find_timeline.h"

static FilterTable* timeline;

static BOOL start(FilterTable* table)
{
    timeline = find_timeline(table);
    return TRUE;   // the fault: ready, though it may have found nothing
}

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    PostMessageA(timeline->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
    return FALSE;
}
