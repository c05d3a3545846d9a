// Deliberately faulty: it registers its shortcut whenever a setting
// changes, taking the host's first such notice for the start only. Built
// only for the filter-check test.
#define FAULTY_TITLE "faulty shortcut again"
#define FAULTY_BUTTON "jump"
#define FAULTY_SLIDER_NAME "frame"
#define FAULTY_SLIDER_MIN 0
#define FAULTY_SLIDER_MAX 99
#define FAULTY_SLIDER_DEFAULT 0
#include "button_plugin.h"

static void on_message(UINT m)
{
    if (m == MSG_SETTING_CHANGED)   // the fault: not only the first
        filter_table.host_functions->add_shortcut_command(&filter_table, "jump",
                                                          filter_table.window,
                                                          CHECKBOX_ID_BASE, 'J', 0);
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
