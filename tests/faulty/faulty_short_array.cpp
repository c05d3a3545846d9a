// Deliberately faulty: three sliders declared and only two maximums, so the
// host reads the next array as the third. Built only for the filter-check test.
#include "../../host/filter.h"
static const char* const snames[] = {"a", "b", "c"};
static const int32_t sdef[] = {5, 5, 5};
static int32_t smin[] = {0, 0, 0};
static const int32_t smax[] = {10, 10};
static FilterTable t = {FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS, 0, 0, "faulty short array",
    3, snames, sdef, smin, smax, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
    nullptr, nullptr, nullptr, 0, 0, "faulty short array ver 0.1 by test"};
PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &t; }
