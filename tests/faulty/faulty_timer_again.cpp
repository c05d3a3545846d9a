// Deliberately faulty: its button starts a reminder timer of the thread and
// keeps its id for on_exit, so a second press loses the first timer, which
// runs on after on_exit. Built only for the filter-check test.
#define FAULTY_TITLE "faulty timer again"
#define FAULTY_BUTTON "remind"
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

static UINT_PTR reminder;

static void CALLBACK remind(HWND, UINT, UINT_PTR, DWORD) { MessageBeep(MB_OK); }

static BOOL stop(FilterTable*)
{
    if (reminder) KillTimer(nullptr, reminder);
    reminder = 0;
    return TRUE;
}

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    reminder = SetTimer(nullptr, 0, 60000, remind);   // the fault: an earlier one is lost
    return FALSE;
}
