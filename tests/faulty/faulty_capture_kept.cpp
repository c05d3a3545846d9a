// Deliberately faulty: a drag in its window moves the current frame, but a click without
// a move keeps the mouse captured after the button is released. Built only for the
// filter-check test.
#include "../../host/filter.h"

static bool g_down = false;
static bool g_moved = false;
static int g_anchor_x = 0;
static int g_anchor_frame = 0;

static BOOL on_window_message(HWND window, UINT msg, WPARAM, LPARAM lp, EditHandle edit,
                              FilterTable* table) {
    HostFunctions* hf = table->host_functions;
    switch (msg) {
    case WM_LBUTTONDOWN:
        if (!hf->has_project(edit)) return FALSE;
        SetCapture(window);
        g_down = true;
        g_moved = false;
        g_anchor_x = (short)LOWORD(lp);
        g_anchor_frame = hf->current_frame(edit);
        return FALSE;
    case WM_MOUSEMOVE: {
        if (!g_down || !hf->has_project(edit)) return FALSE;
        g_moved = true;
        int total = hf->frame_total(edit);
        if (total <= 0) return FALSE;
        int frame = g_anchor_frame + ((short)LOWORD(lp) - g_anchor_x) / 4;
        if (frame < 0) frame = 0;
        if (frame > total - 1) frame = total - 1;
        if (frame == hf->current_frame(edit)) return FALSE;
        return hf->jump_to_frame(edit, frame) ? TRUE : FALSE;
    }
    case WM_LBUTTONUP:
        if (g_moved) ReleaseCapture();
        g_down = false;
        g_moved = false;
        return FALSE;
    }
    return FALSE;
}

static FilterTable g_table = {
    .flags = 0x00048004,
    .title = "Drag Scrub",
    .on_window_message = on_window_message,
    .info_text = "Drag Scrub ver 0.1",
};

extern "C" __declspec(dllexport) FilterTable* __cdecl GetFilterTable() { return &g_table; }
