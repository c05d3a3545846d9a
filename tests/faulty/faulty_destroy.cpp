// Deliberately faulty: it tidies up at exit by destroying the settings
// window, which is the host's. Built only for the filter-check test.
#define FAULTY_TITLE "faulty destroy"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

static BOOL stop(FilterTable* table)
{
    DestroyWindow(table->window);   // the fault
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
