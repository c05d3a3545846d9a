// Deliberately faulty: its shortcut names are packed into arrays just long
// enough for their letters, so the first has no NUL and reads on into the
// second. Built only for the filter-check test.
#define FAULTY_TITLE "faulty shortcut names"
#define FAULTY_BUTTON "next"
#include "button_plugin.h"

static const char names[2][4] = {{'n', 'e', 'x', 't'}, {'b', 'a', 'c', 'k'}};
static const char terminator = '\0';   // keeps the second from running on unbounded

static void on_message(UINT m)
{
    if (m != MSG_WINDOW_READY) return;
    for (int i = 0; i < 2; ++i)
        filter_table.host_functions->add_shortcut_command(&filter_table, names[i],
                                                          filter_table.window,
                                                          CHECKBOX_ID_BASE, 'N' + i, 0);
    (void)terminator;
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
