// Deliberately faulty: a record that contradicts itself. Built only for the
// filter-check test.
#include "../../host/filter.h"

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table);

static const char* const slider_names[] = {"level"};
static const int32_t slider_defaults[] = {50};   // outside 0 to 10
static int32_t slider_minimums[] = {0};
static const int32_t slider_maximums[] = {10};

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS,   // lacks the on_window_message bit
    -1, 0,                                              // "fit the controls": not a width
    "faulty record",
    1, slider_names, slider_defaults, slider_minimums, slider_maximums,
    2, nullptr, nullptr,                                // two checkboxes, no arrays
    nullptr, nullptr, nullptr, 0x1234,                  // a reserved word in use
    on_window_message, nullptr, nullptr, 0, 0,
    "faulty record 0.1",                                // not "<title> ver <version> by <author>"
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static BOOL on_window_message(HWND, UINT, WPARAM, LPARAM, EditHandle, FilterTable*)
{
    return FALSE;
}
