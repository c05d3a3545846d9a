// Deliberately faulty: its button reports progress in the host's main
// window caption and leaves the last report there. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty main caption"
#define FAULTY_BUTTON "count marks"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    char caption[64];
    wsprintfA(caption, "%d frames looked at", host->frame_total(edit));
    SetWindowTextA(GetWindow(filter_table.window, GW_OWNER), caption);   // the fault: never put back
    return FALSE;
}
