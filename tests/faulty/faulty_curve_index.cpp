// Deliberately faulty: a tone curve of 4097 entries looked up with each
// pixel's first component as it comes, as if components ran from 0 to
// 4096: a component below 0 reads far before the table. Built only for the
// filter-check test.
#define PROCESS_TITLE "faulty curve index"
#include "process_plugin.h"

static int16_t curve[4097];

static BOOL on_process(FilterTable*, FrameBuffers* frame)
{
    if (!frame || !frame->image || frame->width <= 0 || frame->height <= 0) return TRUE;
    if (!curve[4096])
        for (int i = 0; i <= 4096; ++i) curve[i] = (int16_t)(i * i / 4096);
    for (int y = 0; y < frame->height; ++y) {
        Pixel* row = frame->image + (ptrdiff_t)y * frame->row_pitch;
        for (int x = 0; x < frame->width; ++x) {
            int c = row[x].c0 > 4096 ? 4096 : row[x].c0;   // the fault: not clamped below
            row[x].c0 = curve[c];
        }
    }
    return TRUE;
}
