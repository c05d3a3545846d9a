// Deliberately faulty: it forwards keys to the host's main window and
// answers 1 for them, "handled", which asks the host for a redraw after
// every key though nothing changed. Built only for the filter-check test.
#include "../../host/filter.h"

static const char* const checkbox_names[] = {"go"};
static const int32_t checkbox_defaults[] = {-1};

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle, FilterTable*)
{
    if (message == WM_KEYDOWN || message == WM_KEYUP) {
        PostMessageA(GetWindow(window, GW_OWNER), message, wparam, lparam);
        return TRUE;   // the fault: "handled" is not "changed"
    }
    return FALSE;
}

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    "faulty key result",
    0, nullptr, nullptr, nullptr, nullptr,
    1, checkbox_names, checkbox_defaults,
    nullptr, nullptr, nullptr, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    "faulty key result ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }
