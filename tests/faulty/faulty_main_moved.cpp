// Deliberately faulty: its compact view is meant to narrow its own settings
// window, but it takes the window's owner, the host's main window, and
// narrows that. Built only for the filter-check test.
#define FAULTY_TITLE "faulty main moved"
#define FAULTY_BUTTON "compact"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    HWND window = GetWindow(filter_table.window, GW_OWNER);   // the fault: not its own
    RECT r;
    if (!window || !GetWindowRect(window, &r)) return FALSE;
    SetWindowPos(window, nullptr, 0, 0, 64, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return FALSE;
}
