// Deliberately faulty: it hooks its thread's message filter at start and
// never unhooks it, so the hook outlives the module. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty hook"
#define FAULTY_BUTTON "idle"
#define FAULTY_ON_INIT start

#include "button_plugin.h"

static LRESULT CALLBACK message_filter(int code, WPARAM wparam, LPARAM lparam)
{
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

static BOOL start(FilterTable*)
{
    // The fault: no on_exit to unhook it.
    SetWindowsHookExA(WH_MSGFILTER, message_filter, nullptr, GetCurrentThreadId());
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
