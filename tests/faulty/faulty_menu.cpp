// Deliberately faulty: every right click builds a popup menu, which it shows
// only over one of its own controls and never destroys. Built only for the
// filter-check test.
#include "../../host/filter.h"

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle, FilterTable*)
{
    if (message != WM_CONTEXTMENU) return FALSE;
    HMENU menu = CreatePopupMenu();   // the fault: never DestroyMenu
    if (!menu || !AppendMenuA(menu, MF_STRING, 1, "reset")) return FALSE;
    HWND clicked = (HWND)wparam;
    if (IsWindow(clicked) && GetParent(clicked) == window)
        TrackPopupMenu(menu, TPM_RETURNCMD, (short)LOWORD(lparam), (short)HIWORD(lparam), 0, window,
                       nullptr);
    return FALSE;
}

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    "faulty menu",
    0, nullptr, nullptr, nullptr, nullptr,
    0, nullptr, nullptr,
    nullptr, nullptr, nullptr, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    "faulty menu ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }
