// Deliberately faulty: it forwards keys to the host's main window and
// answers 1 for them, "handled", which asks the host for a redraw after
// every key though nothing changed. Built only for the filter-check test.
#define FAULTY_TITLE "faulty key result"
#include "key_plugin.h"

static BOOL on_key(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    PostMessageA(GetWindow(window, GW_OWNER), message, wparam, lparam);
    return TRUE;   // the fault: "handled" is not "changed"
}
