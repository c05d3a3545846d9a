// Deliberately faulty: it answers every WM_NOTIFY as a tooltip's request for
// its text, without looking at the code, and writes a tooltip's record into
// whatever notification came (a slider's is far smaller). Built only for
// the filter-check test.
#include "../../host/filter.h"

#include <commctrl.h>
#include <string.h>

static const char* const checkbox_names[] = {"hint"};
static const int32_t checkbox_defaults[] = {-1};

static BOOL on_window_message(HWND, UINT message, WPARAM, LPARAM lparam, EditHandle, FilterTable*)
{
    if (message != WM_NOTIFY || !lparam) return FALSE;
    NMTTDISPINFOA* tip = (NMTTDISPINFOA*)lparam;   // the fault: the code is not looked at
    strcpy(tip->szText, "Jump to the marked frame");
    tip->lpszText = tip->szText;
    return FALSE;
}

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    "faulty notify record",
    0, nullptr, nullptr, nullptr, nullptr,
    1, checkbox_names, checkbox_defaults,
    nullptr, nullptr, nullptr, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    "faulty notify record ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }
