// Deliberately faulty: its button scrolls the timeline's layers with the
// first scroll bar it finds there, which is the time bar, not the layer
// bar. Built only for the filter-check test.
#define FAULTY_TITLE "faulty first scroll bar"
#define FAULTY_BUTTON "top layer"
#define FAULTY_ON_INIT start
#include "button_plugin.h"
#include "find_timeline.h"

static HWND timeline_window;

static BOOL start(FilterTable* t)
{
    FilterTable* timeline = find_timeline(t);
    timeline_window = timeline ? timeline->window : nullptr;
    return timeline_window != nullptr;
}

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!timeline_window || !host->has_project(edit)) return FALSE;
    // The fault: the layer bar is the second "ScrollBar".
    HWND bar = FindWindowExA(timeline_window, nullptr, "ScrollBar", nullptr);
    if (!bar) return FALSE;
    SendMessageA(timeline_window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), (LPARAM)bar);
    SendMessageA(timeline_window, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), (LPARAM)bar);
    return FALSE;
}
