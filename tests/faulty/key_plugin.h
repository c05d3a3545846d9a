// The record of a test plug-in that does something with the keys typed in
// its settings window. The including file defines FAULTY_TITLE and
// on_key(), called for WM_KEYDOWN and WM_KEYUP, whose answer is the
// message's.
#include "../../host/filter.h"

static BOOL on_key(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

static const char* const checkbox_names[] = {"go"};
static const int32_t checkbox_defaults[] = {-1};

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle, FilterTable*)
{
    if (message == WM_KEYDOWN || message == WM_KEYUP) return on_key(window, message, wparam, lparam);
    return FALSE;
}

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    FAULTY_TITLE,
    0, nullptr, nullptr, nullptr, nullptr,
    1, checkbox_names, checkbox_defaults,
    nullptr, nullptr, nullptr, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    FAULTY_TITLE " ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }
