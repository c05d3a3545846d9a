// Correct: on_process keeps one scratch row between calls, grown to the
// widest picture seen, and on_exit frees it. filter-check must pass it.
// Built only for the filter-check test.
#define PROCESS_TITLE "legal scratch"
#define PROCESS_ON_EXIT stop
#include "process_plugin.h"
#include "scratch_row.h"

static BOOL on_process(FilterTable*, FrameBuffers* f)
{
    if (f->width <= 0 || f->height <= 0 || f->row_pitch < f->width || !f->image) return TRUE;
    Pixel* scratch = scratch_row(f->width);
    if (!scratch) return TRUE;
    // The rows upside down, through the scratch row.
    size_t bytes = (size_t)f->width * sizeof(Pixel);
    for (int y = 0; y < f->height / 2; ++y) {
        Pixel* top = f->image + (size_t)y * f->row_pitch;
        Pixel* bottom = f->image + (size_t)(f->height - 1 - y) * f->row_pitch;
        memcpy(scratch, top, bytes);
        memcpy(top, bottom, bytes);
        memcpy(bottom, scratch, bytes);
    }
    return TRUE;
}

static BOOL stop(FilterTable*)
{
    free(row);
    row = nullptr;
    row_width = 0;
    return TRUE;
}
