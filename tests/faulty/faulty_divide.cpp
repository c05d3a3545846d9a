// Deliberately faulty: its button divides by a slider that may be 0.
// Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty divide"
#define FAULTY_BUTTON "split"
#define FAULTY_SLIDER_NAME "parts"
#define FAULTY_SLIDER_MIN 0
#define FAULTY_SLIDER_MAX 10
#define FAULTY_SLIDER_DEFAULT 4

static void on_message(UINT) {}
static FilterTable* table_of();

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    int total = host->frame_total(edit);
    if (total <= 0) return FALSE;
    volatile int parts = table_of()->slider_values[0];
    int step = total / parts;   // the fault: parts may be 0
    return host->jump_to_frame(edit, step > 0 && step < total ? step : 0);
}

#include "button_plugin.h"

static FilterTable* table_of() { return &filter_table; }
