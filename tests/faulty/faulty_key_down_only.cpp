// Deliberately faulty: it hands the host the keys typed in its window on
// their way down only, so the host takes each for held down. Built only for
// the filter-check test.
#define FAULTY_TITLE "faulty key down only"
#include "key_plugin.h"

static BOOL on_key(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_KEYDOWN)   // the fault: the key never comes up
        PostMessageA(GetWindow(window, GW_OWNER), message, wparam, lparam);
    return FALSE;
}
