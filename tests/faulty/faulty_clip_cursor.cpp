// Deliberately faulty: its command keeps the cursor inside the settings
// window for a drag and never lets it go. Built only for the filter-check
// test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty clip cursor"
#define FAULTY_BUTTON "drag"

#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    RECT r = {0, 0, 100, 100};
    GetWindowRect(filter_table.window, &r);
    ClipCursor(&r);   // the fault: no ClipCursor(nullptr) after it
    return FALSE;
}
