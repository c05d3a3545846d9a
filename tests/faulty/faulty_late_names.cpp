// Deliberately faulty: it copies its shortcut names into buffers just long
// enough for their letters, so each lacks its NUL. The first is registered
// while the second buffer is still empty and reads right then; once the
// second is filled, the name the host keeps reads on into it. Built only
// for the filter-check test.
#include <string.h>

#define FAULTY_TITLE "faulty late names"
#define FAULTY_BUTTON "mark"
#include "button_plugin.h"

static char names[2][8];
static const char* const wanted[] = {"previous mark", "next mark"};

static void on_message(UINT m)
{
    if (m != MSG_WINDOW_READY) return;
    for (int i = 0; i < 2; ++i) {
        memcpy(names[i], wanted[i], sizeof names[i]);   // the fault: no room for the NUL
        filter_table.host_functions->add_shortcut_command(&filter_table, names[i],
                                                          filter_table.window,
                                                          CHECKBOX_ID_BASE, 'P' + i, 0);
    }
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
