// Deliberately faulty: it hides the timeline component's window while it
// marks the selection, so the timeline does not repaint for every frame,
// and returns without showing it again when the host gives no selection.
// Built only for the filter-check test.
#define FAULTY_TITLE "faulty hidden timeline"
#define FAULTY_BUTTON "mark selection"
#define FAULTY_ON_INIT start
#include "button_plugin.h"
#include "find_timeline.h"

static HWND timeline_window;

static BOOL start(FilterTable* t)
{
    FilterTable* timeline = find_timeline(t);
    timeline_window = timeline ? timeline->window : nullptr;
    return TRUE;
}

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    if (timeline_window) ShowWindow(timeline_window, SW_HIDE);
    int start, end;
    if (!host->read_selection(edit, &start, &end)) return FALSE;   // the fault: still hidden
    for (int f = start; f <= end; ++f) {
        FrameState s;
        if (!host->read_frame_state(edit, f, &s)) continue;
        s.frame_flags |= FRAME_FLAG_MARK;
        host->write_frame_state(edit, f, &s);
    }
    if (timeline_window) ShowWindow(timeline_window, SW_SHOWNA);
    return TRUE;
}
