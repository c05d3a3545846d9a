// Correct: it subclasses its settings window and the timeline component's
// window at the start and puts both procedures back at exit. filter-check
// must pass it. Built only for its test.
#define FAULTY_TITLE "legal subclass"
#define FAULTY_BUTTON "look"
#define FAULTY_ON_INIT start
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

#include "find_timeline.h"

static HWND timeline_window;
// Each holds the procedure its window had before; null means that window was not subclassed, and
// stop then leaves it alone.
static WNDPROC timeline_procedure, settings_procedure;
static int seen;

static LRESULT CALLBACK watch_timeline(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    ++seen;
    // Hands each message on to the procedure that was replaced, so the window behaves as before;
    // CallWindowProcA is the way to call a pointer that SetWindowLongPtrA returned.
    return CallWindowProcA(timeline_procedure, window, message, wparam, lparam);
}

static LRESULT CALLBACK watch_settings(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    ++seen;
    return CallWindowProcA(settings_procedure, window, message, wparam, lparam);
}

static BOOL start(FilterTable* table)
{
    FilterTable* timeline = find_timeline(table);
    // Without a timeline, or with one that has no window, timeline_procedure stays null and only
    // the settings window is watched.
    if (timeline && timeline->window) {
        timeline_window = timeline->window;
        timeline_procedure = (WNDPROC)SetWindowLongPtrA(timeline_window, GWLP_WNDPROC,
                                                        (LONG_PTR)watch_timeline);
    }
    settings_procedure = (WNDPROC)SetWindowLongPtrA(table->window, GWLP_WNDPROC,
                                                    (LONG_PTR)watch_settings);
    return TRUE;
}

static BOOL stop(FilterTable* table)
{
    if (settings_procedure) SetWindowLongPtrA(table->window, GWLP_WNDPROC, (LONG_PTR)settings_procedure);
    // The timeline's window isn't this filter's own and may be gone by now, so it is checked
    // first.
    if (timeline_procedure && IsWindow(timeline_window))
        SetWindowLongPtrA(timeline_window, GWLP_WNDPROC, (LONG_PTR)timeline_procedure);
    // Cleared so that a second stop puts nothing back twice.
    settings_procedure = timeline_procedure = nullptr;
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
