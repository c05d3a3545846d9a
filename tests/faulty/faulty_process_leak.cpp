// Deliberately faulty: on_process takes a new scratch row for every frame
// and never frees it. Built only for the filter-check test.
#define PROCESS_TITLE "faulty process leak"
#define PROCESS_ON_EXIT stop
#include "process_plugin.h"

#include <stdlib.h>
#include <string.h>

static Pixel* volatile row;   // volatile: kept, as the author meant

static BOOL on_process(FilterTable*, FrameBuffers* f)
{
    if (f->width <= 0 || f->height <= 0 || f->row_pitch < f->width || !f->image) return TRUE;
    row = (Pixel*)malloc((size_t)f->width * sizeof(Pixel));   // the fault: the last one is lost
    if (row) memcpy(row, f->image, (size_t)f->width * sizeof(Pixel));
    return TRUE;
}

static BOOL stop(FilterTable*) { return TRUE; }
