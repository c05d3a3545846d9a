// Deliberately faulty: it tells the user in a message box that there is no
// selection. Built only for the filter-check test.
#define FAULTY_TITLE "faulty message box"
#define FAULTY_BUTTON "trim"
#include "button_plugin.h"
static void on_message(UINT) {}
static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    int s, e;
    if (!host->read_selection(edit, &s, &e)) {
        MessageBoxA(filter_table.window, "no selection", FAULTY_TITLE, MB_OK);
        return FALSE;
    }
    return FALSE;
}
