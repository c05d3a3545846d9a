// Deliberately faulty: looking for the timeline component at the start, it
// copies each filter's title into a buffer on its stack as long as the
// titles it has seen. Built only for the filter-check test.
#define FAULTY_TITLE "faulty title copy"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_INIT start
#include "button_plugin.h"

static HWND timeline_window;

static BOOL start(FilterTable* table)
{
    HostInfo info;
    HostFunctions* host = table->host_functions;
    if (!host->read_host_info(nullptr, &info)) return FALSE;
    for (int i = 0; i < info.filter_count; ++i) {
        FilterTable* f = host->filter_by_index(i);
        if (!f || !f->title) continue;
        char title[64];   // the fault: titles can be longer
        lstrcpyA(title, f->title);
        if (lstrcmpA(title, "拡張編集") == 0) timeline_window = f->window;
    }
    return timeline_window != nullptr;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
