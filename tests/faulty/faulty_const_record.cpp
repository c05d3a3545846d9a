// Deliberately faulty: the record is const, so the compiler puts it in
// read-only memory, where the host cannot write its fields. Otherwise a
// sound one-button plug-in. Built only for the filter-check test.
#include "../../host/filter.h"

static BOOL on_window_message(HWND, UINT, WPARAM, LPARAM, EditHandle, FilterTable*)
{
    return FALSE;
}

static const char* const checkbox_names[] = {"go"};
static const int32_t checkbox_defaults[] = {-1};

static const FilterTable filter_table = {   // the fault: const
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    "faulty const record",
    0, nullptr, nullptr, nullptr, nullptr,
    1, checkbox_names, checkbox_defaults,
    nullptr, nullptr, nullptr, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    "faulty const record ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return (FilterTable*)&filter_table; }
