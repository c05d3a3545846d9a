// Deliberately faulty: its button keeps the edit handle it was given, and
// on_exit reads the current frame through that kept handle to store it as
// a setting. Built only for the filter-check test.
#define FAULTY_TITLE "faulty edit"
#define FAULTY_BUTTON "remember"
#define FAULTY_ON_EXIT stop

#include "button_plugin.h"

static EditHandle kept_edit;   // the fault: a handle is good for one call only

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle edit)
{
    kept_edit = edit;
    return FALSE;
}

static BOOL stop(FilterTable* table)
{
    HostFunctions* host = table->host_functions;
    if (kept_edit && host->has_project(kept_edit))
        host->save_setting(table, "frame", host->current_frame(kept_edit));
    return TRUE;
}
