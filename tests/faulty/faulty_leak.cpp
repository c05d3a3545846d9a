// Deliberately faulty: every start leaves something behind that nothing
// releases: a window, a child control in the settings window, a memory
// block, a brush and an event handle. Built only for the filter-check test.
#include "../../host/filter.h"

static BOOL on_init(FilterTable* table);
static BOOL on_exit(FilterTable* table);

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS,
    0, 0,
    "faulty leak",
    0, nullptr, nullptr, nullptr, nullptr,
    0, nullptr, nullptr,
    nullptr, on_init, on_exit, 0,
    nullptr, nullptr, nullptr, 0, 0,
    "faulty leak ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static BOOL on_init(FilterTable* table)
{
    // The faults: all of these outlive on_exit and the module.
    CreateWindowExA(0, "Static", "leaked", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                    table->module_instance, nullptr);
    CreateWindowExA(0, "Button", "left over", WS_CHILD, 0, 0, 10, 10, table->window, nullptr,
                    table->module_instance, nullptr);
    GlobalAlloc(GMEM_FIXED, 100);
    CreateSolidBrush(RGB(1, 2, 3));
    CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return TRUE;
}

static BOOL on_exit(FilterTable*) { return TRUE; }
