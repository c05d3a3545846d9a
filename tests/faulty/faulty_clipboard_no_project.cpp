// Deliberately faulty: its button puts the current frame number on the clipboard, but
// with no project open it gives up with the clipboard still open. Built only for the
// filter-check test.
#include <string.h>
#include "../../host/filter.h"

static const char* g_check_names[] = {"Copy frame number"};
static const int32_t g_check_defaults[] = {-1};

static BOOL on_window_message(HWND window, UINT msg, WPARAM wp, LPARAM, EditHandle edit,
                              FilterTable* table) {
    HostFunctions* hf = table->host_functions;
    if (!((msg == WM_COMMAND || msg == MSG_SHORTCUT_COMMAND) && HIWORD(wp) == 0 &&
          LOWORD(wp) == CHECKBOX_ID_BASE))
        return FALSE;
    if (!OpenClipboard(window)) return FALSE;
    if (!hf->has_project(edit)) return FALSE;
    char text[16];
    int n = wsprintfA(text, "%d", hf->current_frame(edit));
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)n + 1);
    if (mem) {
        char* p = static_cast<char*>(GlobalLock(mem));
        if (p) {
            memcpy(p, text, (size_t)n + 1);
            GlobalUnlock(mem);
            EmptyClipboard();
            if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
        } else {
            GlobalFree(mem);
        }
    }
    CloseClipboard();
    return FALSE;
}

static FilterTable g_table = {
    .flags = 0x00048004,
    .title = "Copy Frame",
    .checkbox_count = 1,
    .checkbox_names = g_check_names,
    .checkbox_defaults = g_check_defaults,
    .on_window_message = on_window_message,
    .info_text = "Copy Frame ver 0.1",
};

extern "C" __declspec(dllexport) FilterTable* __cdecl GetFilterTable() { return &g_table; }
