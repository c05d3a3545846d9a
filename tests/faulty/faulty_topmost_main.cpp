// Deliberately faulty: its button keeps the host's main window above every
// other program while a reference is compared, and nothing ever lets it
// down again. Built only for the filter-check test.
#define FAULTY_TITLE "faulty topmost main"
#define FAULTY_BUTTON "pin"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    HWND main_window = GetWindow(filter_table.window, GW_OWNER);
    if (main_window)   // the fault: never HWND_NOTOPMOST again
        SetWindowPos(main_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return FALSE;
}
