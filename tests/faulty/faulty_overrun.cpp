// Deliberately faulty: on_process writes one pixel past the end of the
// picture. Built only for the filter-check test.
#include "../../host/filter.h"

static BOOL on_process(FilterTable* table, FrameBuffers* frame);

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS,
    0, 0,
    "faulty overrun",
    0, nullptr, nullptr, nullptr, nullptr,
    0, nullptr, nullptr,
    on_process, nullptr, nullptr, 0,
    nullptr, nullptr, nullptr, 0, 0,
    "faulty overrun ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    nullptr, nullptr, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static BOOL on_process(FilterTable*, FrameBuffers* frame)
{
    if (frame->width <= 0 || frame->height <= 0) return TRUE;
    // The fault: one pixel more than height rows of row_pitch hold.
    int pixels = frame->height * frame->row_pitch + 1;
    for (int i = 0; i < pixels; ++i) frame->image[i] = Pixel{0, 0, 0};
    return TRUE;
}
