// Deliberately faulty: it adds its own entry to the system menu of the
// host's main window and leaves it there. Built only for the filter-check
// test.
#define FAULTY_TITLE "faulty system menu"
#define FAULTY_BUTTON "about"
#define FAULTY_ON_INIT start
#include "button_plugin.h"

static BOOL start(FilterTable* t)
{
    HMENU menu = GetSystemMenu(GetWindow(t->window, GW_OWNER), FALSE);
    if (menu) AppendMenuA(menu, MF_STRING, 0x7310, "About faulty system menu");   // the fault
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
