// Correct: the keys typed in its window go on to the host's main window as
// they came, down and up, and it answers 0 for them. filter-check must pass
// it. Built only for the filter-check test.
#define FAULTY_TITLE "legal key forwarding"
#include "key_plugin.h"

static BOOL on_key(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    PostMessageA(GetWindow(window, GW_OWNER), message, wparam, lparam);
    return FALSE;
}
