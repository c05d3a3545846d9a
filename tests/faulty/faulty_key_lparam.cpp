// Deliberately faulty: it hands the host the keys typed in its window with
// a repeat count of one and nothing else, so a key coming up reads as one
// going down. Built only for the filter-check test.
#define FAULTY_TITLE "faulty key lparam"
#include "key_plugin.h"

static BOOL on_key(HWND window, UINT message, WPARAM wparam, LPARAM)
{
    PostMessageA(GetWindow(window, GW_OWNER), message, wparam, 1);   // the fault
    return FALSE;
}
