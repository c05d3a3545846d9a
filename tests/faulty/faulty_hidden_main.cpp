// Deliberately faulty: it hides the host's main window while it marks the
// selection, so the host does not repaint for every frame, and returns
// without showing it again when the host gives no selection. Built only for
// the filter-check test.
#define FAULTY_TITLE "faulty hidden main"
#define FAULTY_BUTTON "mark selection"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    HWND main = GetWindow(filter_table.window, GW_OWNER);
    ShowWindow(main, SW_HIDE);
    int start, end;
    if (!host->read_selection(edit, &start, &end)) return FALSE;   // the fault: still hidden
    for (int f = start; f <= end; ++f) {
        FrameState s;
        if (!host->read_frame_state(edit, f, &s)) continue;
        s.frame_flags |= FRAME_FLAG_MARK;
        host->write_frame_state(edit, f, &s);
    }
    ShowWindow(main, SW_SHOWNA);
    return TRUE;
}
