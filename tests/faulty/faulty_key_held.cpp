// Deliberately faulty: its button holds Shift down for the timeline's
// clicks that follow, and never lets it go. Built only for the filter-check
// test.
#define FAULTY_TITLE "faulty key held"
#define FAULTY_BUTTON "extend"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_SHIFT;
    SendInput(1, &in, sizeof in);   // the fault: no KEYEVENTF_KEYUP follows
    return FALSE;
}
