// Correct: its title lives in a writable buffer that it only reads, and its
// button shows its progress in the settings window's caption, putting the
// title back before it returns. filter-check must pass it. Built only for
// the filter-check test.
static char title[32] = "legal caption progress";

#define FAULTY_TITLE title
#define FAULTY_INFO_TEXT "legal caption progress ver 0.1 by test"
#define FAULTY_BUTTON "count marks"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int total = host->frame_total(edit);
    char caption[64];
    for (int f = 0; f < total; f += 10) {
        wsprintfA(caption, "%s: %d / %d", filter_table.title, f, total);
        SetWindowTextA(filter_table.window, caption);
    }
    SetWindowTextA(filter_table.window, filter_table.title);
    return FALSE;
}
