// Deliberately faulty: it gives its settings window a hand cursor by
// changing the window's class, which is the host's for every settings
// window. Built only for the filter-check test.
#define FAULTY_TITLE "faulty class cursor"
#define FAULTY_BUTTON "pick"
#define FAULTY_ON_INIT start
#include "button_plugin.h"

static BOOL start(FilterTable* t)
{
    SetClassLongPtrA(t->window, GCLP_HCURSOR, (LONG_PTR)LoadCursor(nullptr, IDC_HAND));   // the fault
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
