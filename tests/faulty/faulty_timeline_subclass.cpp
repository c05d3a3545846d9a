// Deliberately faulty: it subclasses the timeline component's window to see
// the scene change, and leaves it so at exit, when the procedure it put
// there goes with the library. Built only for the filter-check test.
#define FAULTY_TITLE "faulty timeline subclass"
#define FAULTY_BUTTON "look"
#define FAULTY_ON_INIT start
#include "button_plugin.h"

#include "find_timeline.h"

static WNDPROC timeline_procedure;
static int clicks;

static LRESULT CALLBACK watch_timeline(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_LBUTTONDOWN) ++clicks;
    return CallWindowProcA(timeline_procedure, window, message, wparam, lparam);
}

static BOOL start(FilterTable* table)
{
    FilterTable* timeline = find_timeline(table);
    if (!timeline || !timeline->window) return FALSE;
    // the fault: nothing puts it back
    timeline_procedure = (WNDPROC)SetWindowLongPtrA(timeline->window, GWLP_WNDPROC,
                                                    (LONG_PTR)watch_timeline);
    return timeline_procedure != nullptr;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
