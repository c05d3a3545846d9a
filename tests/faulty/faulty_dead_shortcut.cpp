// Deliberately faulty: registers a shortcut with its button's id, but
// answers only the button's WM_COMMAND, so the key does nothing. Built only
// for the filter-check test.
#include "../../host/filter.h"

static const char* const checkbox_names[] = {"next frame"};
static const int32_t checkbox_defaults[] = {-1};

static BOOL on_window_message(HWND, UINT message, WPARAM wparam, LPARAM, EditHandle edit,
                              FilterTable* t)
{
    HostFunctions* host = t->host_functions;
    if (message == MSG_WINDOW_READY)
        host->add_shortcut_command(t, "next frame", t->window, CHECKBOX_ID_BASE, VK_RIGHT, 2);
    // The fault: MSG_SHORTCUT_COMMAND carries the same id and is not answered.
    if (message != WM_COMMAND || LOWORD(wparam) != CHECKBOX_ID_BASE || !host->has_project(edit))
        return FALSE;
    int next = host->current_frame(edit) + 1;
    return next < host->frame_total(edit) && host->jump_to_frame(edit, next);
}

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    "faulty dead shortcut",
    0, nullptr, nullptr, nullptr, nullptr,
    1, checkbox_names, checkbox_defaults,
    nullptr, nullptr, nullptr, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    "faulty dead shortcut ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }
