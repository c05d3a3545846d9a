// Deliberately faulty: on_window_message never returns from one message
// number. Built only for the filter-check test.
#include "../../host/filter.h"

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table);

static const char* const checkbox_names[] = {"press"};
static const int32_t checkbox_defaults[] = {-1};

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    "faulty hang",
    0, nullptr, nullptr, nullptr, nullptr,
    1, checkbox_names, checkbox_defaults,
    nullptr, nullptr, nullptr, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    "faulty hang ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

const UINT HANGING_MESSAGE = 0x0ABD;

static BOOL on_window_message(HWND, UINT message, WPARAM wparam, LPARAM, EditHandle edit,
                              FilterTable* table)
{
    if (message == HANGING_MESSAGE)
        for (;;) Sleep(100);   // the fault
    if (message == WM_COMMAND && LOWORD(wparam) == CHECKBOX_ID_BASE)
        table->host_functions->has_project(edit);
    return FALSE;
}
