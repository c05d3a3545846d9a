// Deliberately faulty: its button shows the name of the file being edited
// in its window's caption, copied into room for an ordinary path. Built
// only for the filter-check test.
#define FAULTY_TITLE "faulty path caption"
#define FAULTY_BUTTON "name"
#include "button_plugin.h"

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    HostInfo info;
    if (!host->read_host_info(edit, &info) || !info.source_path) return FALSE;
    char caption[128];   // the fault: a path can be 259 bytes
    lstrcpyA(caption, info.source_path);
    SetWindowTextA(filter_table.window, caption);
    return FALSE;
}

static void on_message(UINT) {}
