// Deliberately faulty: on_exit uses what only a successful on_init made.
// Built only for the filter-check test.
#include "find_timeline.h"

#define FAULTY_TITLE "faulty exit"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_INIT start
#define FAULTY_ON_EXIT stop

struct Timeline { HWND window; };
static Timeline* timeline;

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

#include "button_plugin.h"

static BOOL start(FilterTable* table)
{
    FilterTable* f = find_timeline(table);
    if (!f) return FALSE;
    static Timeline found;
    found.window = f->window;
    timeline = &found;
    return TRUE;
}

static BOOL stop(FilterTable*)
{
    PostMessageA(timeline->window, WM_NULL, 0, 0);   // the fault: null after a failed start
    return TRUE;
}
