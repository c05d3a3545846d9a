// Deliberately faulty: on_init makes a popup window first and gives up
// without the timeline component, leaving the popup. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty popup"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_INIT init_filter
#define FAULTY_ON_EXIT exit_filter
#include "button_plugin.h"
static HWND tip;
static bool started;
static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
static BOOL init_filter(FilterTable* t)
{
    tip = CreateWindowExA(WS_EX_TOOLWINDOW, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, t->module_instance, nullptr);
    if (!tip) return FALSE;
    HostInfo info;
    if (!t->host_functions->read_host_info(nullptr, &info)) return FALSE;
    for (int i = 0; i < info.filter_count; ++i) {
        FilterTable* f = t->host_functions->filter_by_index(i);
        if (f && f->title && !lstrcmpA(f->title, TIMELINE_TITLE)) return started = true;
    }
    return FALSE;   // the fault: tip stays, and exit_filter below only runs after success
}
static BOOL exit_filter(FilterTable*)
{
    if (started && tip) DestroyWindow(tip);
    return TRUE;
}
