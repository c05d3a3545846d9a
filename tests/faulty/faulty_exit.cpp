// Deliberately faulty: on_exit uses what only a successful on_init made.
// Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty exit"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_INIT start
#define FAULTY_ON_EXIT stop

struct Timeline { HWND window; };
static Timeline* timeline;

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

#include "button_plugin.h"

static BOOL start(FilterTable* table)
{
    HostInfo info;
    if (!table->host_functions->read_host_info(nullptr, &info)) return FALSE;
    for (int i = 0; i < info.filter_count; ++i) {
        FilterTable* f = table->host_functions->filter_by_index(i);
        if (f && f->title && lstrcmpA(f->title, "拡張編集") == 0) {
            static Timeline found;
            found.window = f->window;
            timeline = &found;
            return TRUE;
        }
    }
    return FALSE;
}

static BOOL stop(FilterTable*)
{
    PostMessageA(timeline->window, WM_NULL, 0, 0);   // the fault: null after a failed start
    return TRUE;
}
