// Deliberately faulty: it shows the last frame's brightness in its window's
// caption when the view changes, reading the picture on_process was given,
// which is the host's again once on_process returned. Built only for the
// filter-check test.
#include "../../host/filter.h"

static BOOL on_process(FilterTable* table, FrameBuffers* frame);
static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table);

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    "faulty preview",
    0, nullptr, nullptr, nullptr, nullptr,
    0, nullptr, nullptr,
    on_process, nullptr, nullptr, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    "faulty preview ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static const Pixel* last_image;   // the fault: kept past the call
static int last_pixels;

static BOOL on_process(FilterTable*, FrameBuffers* frame)
{
    if (frame->image && frame->width > 0 && frame->height > 0 && frame->row_pitch == frame->width) {
        last_image = frame->image;
        last_pixels = frame->width * frame->height;
    }
    return TRUE;
}

static BOOL on_window_message(HWND window, UINT message, WPARAM, LPARAM, EditHandle,
                              FilterTable*)
{
    if (message != MSG_VIEW_CHANGED || !last_image) return FALSE;
    long long sum = 0;
    for (int i = 0; i < last_pixels; ++i) sum += last_image[i].c0;
    char caption[64];
    wsprintfA(caption, "preview %d", (int)(sum / last_pixels));
    SetWindowTextA(window, caption);
    return FALSE;
}
