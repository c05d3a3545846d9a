// Deliberately faulty: it shows a caret in its settings window once the
// window is ready, to mark where typing goes, and never destroys it: the
// host's thread keeps a caret after the plug-in is gone. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty caret"
#define FAULTY_BUTTON "type"
#include "button_plugin.h"

static void on_message(UINT m)
{
    if (m == MSG_WINDOW_READY && CreateCaret(filter_table.window, nullptr, 2, 14))   // the fault
        ShowCaret(filter_table.window);
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
