// Deliberately faulty: it opens a small window of its own class when the
// host's window is ready and never closes it, having no on_exit: after the
// unload, the window's procedure is gone. Built only for the filter-check
// test.
#define FAULTY_TITLE "faulty left window"
#define FAULTY_BUTTON "show"
#include "button_plugin.h"

static LRESULT CALLBACK tip_procedure(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(w, m, wp, lp);
}

static HWND tip;

static void on_message(UINT m)
{
    if (m != MSG_WINDOW_READY || tip) return;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA c = {};
    c.lpfnWndProc = tip_procedure;
    c.hInstance = instance;
    c.lpszClassName = "faulty left window tip";
    RegisterClassA(&c);
    tip = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, c.lpszClassName, "tip", WS_POPUP, 0, 0, 40,
                          20, filter_table.window, nullptr, instance, nullptr);
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
