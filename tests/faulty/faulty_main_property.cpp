// Deliberately faulty: it hangs its record on the host's main window as a
// property, to find it from there, and never takes it off. Built only for
// the filter-check test.
#define FAULTY_TITLE "faulty main property"
#define FAULTY_BUTTON "find"
#define FAULTY_ON_INIT start
#include "button_plugin.h"

static BOOL start(FilterTable* t)
{
    SetPropA(GetWindow(t->window, GW_OWNER), "faulty main property", (HANDLE)t);   // the fault
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
