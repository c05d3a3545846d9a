// Deliberately faulty: its command hands a key press to a preview window it
// looks for by title, without checking that it was found: with no such
// window the press is posted to no window and lands in the host thread's
// queue. Built only for the filter-check test.
#define FAULTY_TITLE "faulty posted nowhere"
#define FAULTY_BUTTON "refresh preview"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    HWND preview = FindWindowA(nullptr, "faulty preview window");
    PostMessageA(preview, WM_KEYDOWN, VK_F5, 1);   // the fault: preview may be null
    PostMessageA(preview, WM_KEYUP, VK_F5, 0xC0000001);
    return FALSE;
}
