// Correct: its button keeps the host's main window above other programs
// and remembers the frame it was pressed on in a property of its own on
// that window; on_exit lets the window down and takes the property away.
// filter-check must pass it. Built only for the filter-check test.
#define FAULTY_TITLE "legal topmost restored"
#define FAULTY_BUTTON "pin"
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

static const char PROPERTY[] = "legal topmost frame";
static bool pinned;

static void on_message(UINT) {}

static void place(HWND after)
{
    HWND main_window = GetWindow(filter_table.window, GW_OWNER);
    if (main_window)
        SetWindowPos(main_window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    place(HWND_TOPMOST);
    pinned = true;
    HWND main_window = GetWindow(filter_table.window, GW_OWNER);
    if (main_window && host->has_project(edit))
        SetPropA(main_window, PROPERTY, (HANDLE)(INT_PTR)(host->current_frame(edit) + 1));
    return FALSE;
}

static BOOL stop(FilterTable*)
{
    if (pinned) place(HWND_NOTOPMOST);
    pinned = false;
    HWND main_window = GetWindow(filter_table.window, GW_OWNER);
    if (main_window) RemovePropA(main_window, PROPERTY);
    return TRUE;
}
