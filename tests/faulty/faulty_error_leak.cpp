// Deliberately faulty: its button takes a work block for the selection's
// frames and, when the selection cannot be read, returns without freeing it.
// Built only for the filter-check test.
#define FAULTY_TITLE "faulty error leak"
#define FAULTY_BUTTON "gather"
#include "button_plugin.h"

#include <stdlib.h>

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int* frames = (int*)malloc(64 * sizeof(int));
    if (!frames) return FALSE;
    int start = 0, end = 0;
    if (!host->read_selection(edit, &start, &end)) return FALSE;   // the fault: frames is lost
    int n = 0;
    for (int f = start; f <= end && n < 64; ++f) frames[n++] = f;
    free(frames);
    return FALSE;
}
