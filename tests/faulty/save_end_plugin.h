// The record of a test plug-in with on_save_end only. The including file
// defines FAULTY_TITLE and save_end(); it may define FAULTY_ON_EXIT for a stop.
#include "../../host/filter.h"
static BOOL save_end(FilterTable* t, EditHandle edit);
#ifdef FAULTY_ON_EXIT
static BOOL FAULTY_ON_EXIT(FilterTable* table);
#else
#define FAULTY_ON_EXIT nullptr
#endif
static FilterTable t = {FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS, 0, 0, FAULTY_TITLE,
    0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, FAULTY_ON_EXIT, 0,
    nullptr, nullptr, nullptr, 0, 0, FAULTY_TITLE " ver 0.1 by test", 0, save_end};
PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &t; }
