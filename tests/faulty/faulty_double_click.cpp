// Deliberately faulty: it lengthens the double-click time when it starts, so
// that a double click on its labels is easier to make, and never puts it
// back: every program's double clicks change. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty double click"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_INIT on_init
#include "button_plugin.h"

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

static BOOL on_init(FilterTable*)
{
    SetDoubleClickTime(900);   // the fault: the user's setting, never restored
    return TRUE;
}
