// Deliberately faulty: its push button uses the selection without looking
// at whether the host gave one. Built only for the filter-check test.
#include "../../host/filter.h"

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table);

static const char* const checkbox_names[] = {"step"};
static const int32_t checkbox_defaults[] = {-1};

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    "faulty unchecked",
    0, nullptr, nullptr, nullptr, nullptr,
    1, checkbox_names, checkbox_defaults,
    nullptr, nullptr, nullptr, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    "faulty unchecked ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static BOOL on_window_message(HWND, UINT message, WPARAM wparam, LPARAM, EditHandle edit,
                              FilterTable* table)
{
    if (message != WM_COMMAND || LOWORD(wparam) != CHECKBOX_ID_BASE) return FALSE;
    HostFunctions* host = table->host_functions;
    if (!host->has_project(edit)) return FALSE;
    int start = -1, end = -1;
    host->read_selection(edit, &start, &end);   // the fault: its answer is not looked at
    host->jump_to_frame(edit, start);
    host->write_selection(edit, start + 1, end + 1);
    return TRUE;
}
