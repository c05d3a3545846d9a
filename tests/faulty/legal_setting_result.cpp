// Correct: its picture follows its slider and checkbox, so after either
// changed it answers nonzero, asking the host to show the current frame
// again; to keys, paints and the host's notices it answers 0.
// filter-check must pass it. Built only for the filter-check test.
#include "../../host/filter.h"

static const char* const slider_names[] = {"level"};
static const int32_t slider_defaults[] = {50};
static int32_t slider_minimums[] = {0};
static const int32_t slider_maximums[] = {100};
static const char* const checkbox_names[] = {"invert"};
static const int32_t checkbox_defaults[] = {0};

static BOOL on_process(FilterTable* t, FrameBuffers* f)
{
    if (f->width <= 0 || f->height <= 0 || f->row_pitch < f->width || !f->image) return TRUE;
    int16_t level = (int16_t)(t->slider_values[0] * 40);
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) {
            Pixel& p = f->image[(size_t)y * f->row_pitch + x];
            p.c0 = t->checkbox_values[0] ? (int16_t)(4000 - level) : level;
        }
    return TRUE;
}

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle, FilterTable*)
{
    if (message == WM_KEYDOWN || message == WM_KEYUP) {
        PostMessageA(GetWindow(window, GW_OWNER), message, wparam, lparam);
        return FALSE;
    }
    // Its own setting changed: the current frame looks different now.
    return message == MSG_SETTING_CHANGED;
}

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    "legal setting result",
    1, slider_names, slider_defaults, slider_minimums, slider_maximums,
    1, checkbox_names, checkbox_defaults,
    on_process, nullptr, nullptr, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    "legal setting result ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }
