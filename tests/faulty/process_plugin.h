// The record of a test plug-in with on_process and on_exit only. The
// including file defines FAULTY_TITLE, process() and stop().
#include "../../host/filter.h"

static BOOL process(FilterTable* table, FrameBuffers* frame);
static BOOL stop(FilterTable* table);

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS,
    0, 0,
    FAULTY_TITLE,
    0, nullptr, nullptr, nullptr, nullptr,
    0, nullptr, nullptr,
    process, nullptr, stop, 0,
    nullptr, nullptr, nullptr, 0, 0,
    FAULTY_TITLE " ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }
