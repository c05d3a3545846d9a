// Deliberately faulty: it needs its author's helper library, fxutil.dll,
// which loads on the author's machine and on no user's. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty import"
#define FAULTY_BUTTON "clamp"

#include "button_plugin.h"

extern "C" __declspec(dllimport) int fx_clamp(int value, int low, int high);   // the fault

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int frames = host->frame_total(edit);
    if (frames <= 0) return FALSE;
    host->jump_to_frame(edit, fx_clamp(host->current_frame(edit) + 1, 0, frames - 1));
    return FALSE;
}
