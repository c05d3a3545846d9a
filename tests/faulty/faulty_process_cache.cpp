// Deliberately faulty: on_process keeps one scratch row between calls, as a
// cache may, but on_exit never frees it. Built only for the filter-check
// test.
#define PROCESS_TITLE "faulty process cache"
#define PROCESS_ON_EXIT stop
#include "process_plugin.h"
#include "scratch_row.h"

static BOOL on_process(FilterTable*, FrameBuffers* f)
{
    if (f->width <= 0 || f->height <= 0 || f->row_pitch < f->width || !f->image) return TRUE;
    Pixel* scratch = scratch_row(f->width);
    if (scratch) memcpy(scratch, f->image, (size_t)f->width * sizeof(Pixel));
    return TRUE;
}

static BOOL stop(FilterTable*) { return TRUE; }   // the fault: the row is kept
