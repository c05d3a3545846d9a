// Deliberately faulty: on_exit answers 0 when it had nothing to release.
// Built only for the filter-check test.
#define FAULTY_TITLE "faulty exit result"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_EXIT exit_filter
#include "button_plugin.h"
static HBRUSH brush;
static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
static BOOL exit_filter(FilterTable*)
{
    if (!brush) return FALSE;
    DeleteObject(brush);
    return TRUE;
}
