// Deliberately faulty: its command keeps the cursor inside the settings window for a drag
// and never lets it go. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty clip cursor"
#define FAULTY_BUTTON "drag"

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle)
{
    HWND window = GetActiveWindow();
    RECT r = {0, 0, 100, 100};
    if (window) GetWindowRect(window, &r);
    ClipCursor(&r);   // the fault: no ClipCursor(nullptr) after it
    return FALSE;
}

#include "button_plugin.h"
