// The record and window procedure of a test plug-in with one push button.
// The including file defines FAULTY_TITLE, FAULTY_BUTTON (the button's
// name), on_message(), called with every message first, and on_press(),
// the button's command.
#include "../../host/filter.h"

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table);

static const char* const checkbox_names[] = {FAULTY_BUTTON};
static const int32_t checkbox_defaults[] = {-1};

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

static BOOL on_window_message(HWND, UINT message, WPARAM wparam, LPARAM, EditHandle edit,
                              FilterTable* table)
{
    on_message(message);
    if (message == WM_COMMAND && LOWORD(wparam) == CHECKBOX_ID_BASE)
        return on_press(table->host_functions, edit);
    return FALSE;
}
