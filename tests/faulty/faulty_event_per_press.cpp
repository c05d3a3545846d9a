// Deliberately faulty: each press makes an event to tell a later step that
// the current frame was seen, and never closes it: one handle lost a press.
// Built only for the filter-check test.
#include "../../host/filter.h"

#include <stdio.h>

#define FAULTY_TITLE "faulty event per press"
#define FAULTY_BUTTON "sync"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    char name[64];
    snprintf(name, sizeof name, "faulty-sync-%lu-%d", GetCurrentProcessId(),
             host->current_frame(edit));
    CreateEventA(nullptr, TRUE, FALSE, name);   // the fault: the handle is dropped
    return FALSE;
}

#include "button_plugin.h"
