// Deliberately faulty: it sets up its layout at the first
// MSG_SETTING_CHANGED and counts on it at every MSG_VIEW_CHANGED, which the
// host may send first. Built only for the filter-check test.
#include "../../host/filter.h"

#include <stdlib.h>

#define FAULTY_TITLE "faulty order"
#define FAULTY_BUTTON "go"

struct Layout {
    int views;
};
static Layout* layout;

static void on_message(UINT message)
{
    if (message == MSG_SETTING_CHANGED && !layout) layout = (Layout*)calloc(1, sizeof *layout);
    if (message == MSG_VIEW_CHANGED) ++layout->views;   // the fault: null before the first
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

#define FAULTY_ON_EXIT stop
static BOOL stop(FilterTable*)
{
    free(layout);
    layout = nullptr;
    return TRUE;
}

#include "button_plugin.h"
