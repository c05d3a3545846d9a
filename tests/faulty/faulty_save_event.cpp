// Deliberately faulty: makes an event on its first on_save_end, to tell a
// helper of its own that an output is done, keeps it for later saves and
// never closes it: it has no on_exit. Built only for the filter-check test.
#define FAULTY_TITLE "faulty save event"
#include "save_end_plugin.h"
static HANDLE output_done;
static BOOL save_end(FilterTable*, EditHandle)
{
    if (!output_done) output_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);   // the fault
    if (output_done) SetEvent(output_done);
    return TRUE;
}
