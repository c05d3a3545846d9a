// Correct, though unusual: a worker thread started in on_init and stopped in
// on_exit, a window DC borrowed and given back in a command, a 256 KiB
// buffer on the stack, its shortcut registered with its own settings window,
// every checkbox ticked through checkbox_values (within its count) and a
// nonzero result after it moved the current frame. filter-check must pass
// it. Built only for its test.
#include "../../host/filter.h"

#include <string.h>

static const char* const checkbox_names[] = {"next", "a", "b"};
static const int32_t checkbox_defaults[] = {-1, 0, 0};

static HANDLE worker, stop_worker;
static volatile LONG ticks;
static int caption_width;

static DWORD WINAPI work(void*)
{
    while (WaitForSingleObject(stop_worker, 20) == WAIT_TIMEOUT) InterlockedIncrement(&ticks);
    return 0;
}

static BOOL init_filter(FilterTable*)
{
    stop_worker = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!stop_worker) return FALSE;
    worker = CreateThread(nullptr, 0, work, nullptr, 0, nullptr);
    return worker != nullptr;
}

static BOOL exit_filter(FilterTable*)
{
    if (worker) {
        SetEvent(stop_worker);
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
        worker = nullptr;
    }
    if (stop_worker) CloseHandle(stop_worker);
    stop_worker = nullptr;
    return TRUE;
}

static BOOL next_frame(FilterTable* t, HWND window, EditHandle edit)
{
    HostFunctions* host = t->host_functions;
    char scratch[256 * 1024];   // large, and on the stack
    memset(scratch, 'x', sizeof scratch);
    scratch[sizeof scratch - 1] = '\0';
    HDC dc = GetDC(window);
    if (dc) {
        SIZE s;
        if (GetTextExtentPoint32A(dc, scratch, 8, &s)) caption_width = s.cx;
        ReleaseDC(window, dc);
    }
    for (int n = 1; n < t->checkbox_count; ++n) t->checkbox_values[n] = 1;
    host->redraw_filter_window(t);
    if (!host->has_project(edit)) return FALSE;
    int total = host->frame_total(edit), frame = host->current_frame(edit);
    if (frame + 1 >= total) return FALSE;
    return host->jump_to_frame(edit, frame + 1);
}

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM, EditHandle edit,
                              FilterTable* t)
{
    if (message == MSG_WINDOW_READY)
        t->host_functions->add_shortcut_command(t, "next", window, CHECKBOX_ID_BASE, 'N', 0);
    if ((message == WM_COMMAND || message == MSG_SHORTCUT_COMMAND) &&
        LOWORD(wparam) == CHECKBOX_ID_BASE)
        return next_frame(t, window, edit);
    return FALSE;
}

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    "legal busy",
    0, nullptr, nullptr, nullptr, nullptr,
    3, checkbox_names, checkbox_defaults,
    nullptr, init_filter, exit_filter, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    "legal busy ver 0.1 by test",
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }
