// The record of a test plug-in that has only on_process, and on_exit when
// the including file defines PROCESS_ON_EXIT as its name. The including
// file defines PROCESS_TITLE and its on_process().
#include "../../host/filter.h"

static BOOL on_process(FilterTable* table, FrameBuffers* frame);
#ifdef PROCESS_ON_EXIT
static BOOL PROCESS_ON_EXIT(FilterTable* table);
#else
#define PROCESS_ON_EXIT nullptr
#endif

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_AUDIO,
    0, 0,
    PROCESS_TITLE,
    0, nullptr, nullptr, nullptr, nullptr,
    0, nullptr, nullptr,
    on_process, nullptr, PROCESS_ON_EXIT, 0,
    nullptr, nullptr, nullptr, 0, 0,
    PROCESS_TITLE " ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }
