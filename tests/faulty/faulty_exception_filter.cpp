// Deliberately faulty: on_init puts its own unhandled-exception filter in
// place of the host's, to write a crash report, and on_exit leaves it there,
// pointing into a library about to be unloaded. Built only for the
// filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty exception filter"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_INIT start

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

static LONG WINAPI report(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

static BOOL start(FilterTable*)
{
    SetUnhandledExceptionFilter(report);   // the fault: the host's is never put back
    return TRUE;
}

#include "button_plugin.h"
