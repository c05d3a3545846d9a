// Deliberately faulty: one button name saved as UTF-8, another without its
// NUL so that it runs into the next. Built only for the filter-check test.
#include "../../host/filter.h"

static const char packed[2][4] = {{'s', 't', 'o', 'p'}, {'g', 'o', '\0', '\0'}};
static const char* const checkbox_names[] = {packed[0], packed[1], "Caf\xc3\xa9"};
static const int32_t checkbox_defaults[] = {0, 0, 0};

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS,
    0, 0,
    "faulty texts",
    0, nullptr, nullptr, nullptr, nullptr,
    3, checkbox_names, checkbox_defaults,
    nullptr, nullptr, nullptr, 0,
    nullptr, nullptr, nullptr, 0, 0,
    "faulty texts ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }
